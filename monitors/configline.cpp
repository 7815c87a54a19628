// SPDX-License-Identifier: MIT
#include "monitors/configline.h"

#include <algorithm>
#include <cctype>

#include "platform/configsys.h"

namespace {

// Scans the CONFIG.SYS text for the first line that starts with a key and, on request, also
// contains a given text. Key, text and line are lowered before they are compared, which makes the
// match ignore case and is why the result comes back in lower case.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

} // namespace

bool FindConfigLine(const char* key, const char* text, std::string& rest) {
    if (!key)
        return false;
    std::string config;
    QueryConfigSysText(config);
    const std::string lowKey = Lower(key);
    const std::string lowText = text ? Lower(text) : std::string();
    constexpr size_t Piece = 511;
    size_t pos = 0;
    while (pos < config.size()) {
        size_t end = config.find('\n', pos);
        size_t lineEnd = end == std::string::npos ? config.size() : end;
        if (lineEnd > pos && config[lineEnd - 1] == '\r')
            --lineEnd; // a file written with DOS line ends
        // A long line arrives in pieces, each taken as a line of its own.
        for (size_t start = pos, first = 1; first || start < lineEnd; start += Piece, first = 0) {
            // A line of 600 characters gives pieces of 511 and 89. The key must begin a piece, and
            // a text that straddles the cut is not found.
            std::string line = Lower(config.substr(start, std::min(Piece, lineEnd - start)));
            if (line.compare(0, lowKey.size(), lowKey) != 0)
                continue;
            if (!text) {
                rest = line.substr(lowKey.size());
                return true;
            }
            size_t found = line.find(lowText);
            if (found != std::string::npos) {
                rest = line.substr(found);
                return true;
            }
        }
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    // Without a match, rest keeps what the caller passed in.
    return false;
}
