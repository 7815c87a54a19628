// SPDX-License-Identifier: MIT
#include "platform/linux/cpuinfo.h"

#include <cctype>
#include <cstring>

#include "platform/linux/sysread.h"

namespace host {

bool ReadCpuinfo(std::string& text) {
    return ReadWholeFile("/proc/cpuinfo", text);
}

// Scans line by line and stops at the first empty line, so a key found only in a later block
// counts as missing; `value` is then left unchanged.
bool CpuinfoValue(const std::string& text, const char* key, std::string& value) {
    size_t pos = 0;
    const size_t keyLen = std::strlen(key);
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        // For a last line without a newline this lands past the end of the text, which ends the
        // loop.
        pos = end + 1;
        if (line.empty())
            break; // end of the first processor
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // Drops the padding before the colon, so "cpu family\t: 6" is compared as its first 10
        // characters. The lengths must agree too, which keeps "model" from matching "model name".
        size_t k = colon;
        while (k > 0 && std::isspace(static_cast<unsigned char>(line[k - 1])))
            --k;
        if (k == keyLen && line.compare(0, k, key) == 0) {
            size_t v = colon + 1;
            while (v < line.size() && std::isspace(static_cast<unsigned char>(line[v])))
                ++v;
            value = line.substr(v);
            return true;
        }
    }
    return false;
}

} // namespace host
