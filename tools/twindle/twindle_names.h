// SPDX-License-Identifier: MIT
// File names compared as TWINDLE compares them: without regard to case in the user's language
// (platform/linux/casefold.h); names of ASCII alone fold by table.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/linux/casefold.h"

namespace twindle {

// FNV-1a over the folded units of the name (for ASCII, its folded bytes).
inline uint64_t FoldedNameHash(std::string_view name) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        uint32_t unit;
        if (c < 0x80) {
            unit = host::FoldAscii(c);
            ++i;
        } else {
            unit = host::NextFolded(name, i);
        }
        h ^= unit;
        h *= 1099511628211ull;
    }
    return h;
}

inline bool SameFoldedName(std::string_view a, std::string_view b) {
    if (a.size() == b.size()) {
        size_t i = 0;
        for (; i < a.size(); ++i)
            if (host::FoldAscii(static_cast<unsigned char>(a[i])) !=
                host::FoldAscii(static_cast<unsigned char>(b[i])))
                break;
        if (i == a.size())
            return true;
    }
    if (host::IsAscii(a) && host::IsAscii(b))
        return false;
    // Folded characters may differ in length ("ſ" and "S"): the character-wise comparison.
    return host::SameFolded(a, b);
}

} // namespace twindle
