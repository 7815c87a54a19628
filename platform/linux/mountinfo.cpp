// SPDX-License-Identifier: MIT
#include "platform/linux/mountinfo.h"

#include <cstdio>

#include "platform/linux/sysread.h"

namespace host {

// Splits each mountinfo line into blank-separated fields and builds a Mount from them, skipping
// lines that lack the needed parts. The fields before the separator "-" sit at fixed places, while
// type and source are found relative to it. ReadMountTable feeds this parser the live table.
std::vector<Mount> ParseMountInfo(const std::string& text) {
    std::vector<Mount> entries;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos)
            eol = text.size();
        std::vector<std::string> f;
        size_t i = pos;
        while (i < eol) {
            while (i < eol && text[i] == ' ')
                ++i;
            size_t j = i;
            while (j < eol && text[j] != ' ')
                ++j;
            if (j > i)
                f.emplace_back(text, i, j - i);
            i = j;
        }
        pos = eol + 1;
        // id parent major:minor root mountpoint options [optional...] - type source super
        size_t dash = 6;
        // The number of optional fields varies, so the separator is searched for from index 6. In
        // "25 1 8:1 / /home rw shared:1 - ext4 /dev/sda1 rw" it is f[7], the type f[8] and the
        // source f[9].
        while (dash < f.size() && f[dash] != "-")
            ++dash;
        if (f.size() < 6 || dash + 2 >= f.size())
            continue;
        Mount e;
        if (std::sscanf(f[2].c_str(), "%u:%u", &e.major, &e.minor) != 2)
            continue;
        unsigned long long id = 0;
        if (std::sscanf(f[0].c_str(), "%llu", &id) == 1)
            e.id = id;
        // Escapes are undone only after splitting; a blank written as \040 would otherwise break
        // the field in two.
        e.root = UnescapeOctal(f[3]);
        e.mountPoint = UnescapeOctal(f[4]);
        e.fsType = f[dash + 1];
        e.source = UnescapeOctal(f[dash + 2]);
        if (e.mountPoint.empty() || e.mountPoint[0] != '/')
            continue;
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<Mount> ReadMountTable() {
    std::string text;
    if (!ReadWholeFile("/proc/self/mountinfo", text))
        return {};
    return ParseMountInfo(text);
}

} // namespace host
