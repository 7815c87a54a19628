// SPDX-License-Identifier: MIT
// File names compared as TWINDLE compares them: without regard to case in the user's language
// (platform/linux/casefold.h); names of ASCII alone fold by table.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/linux/casefold.h"

namespace twindle {

namespace detail {

constexpr uint64_t kHashMultiplier = 0x9E3779B97F4A7C15ull;

// Eight ASCII bytes at once, A-Z folded to a-z: no byte is above 0x7F, so no sum carries into
// the next byte.
inline uint64_t FoldAsciiWord(uint64_t w) {
    const uint64_t atLeastA = (w + 0x3F3F3F3F3F3F3F3Full) & 0x8080808080808080ull;
    const uint64_t pastZ = (w + 0x2525252525252525ull) & 0x8080808080808080ull;
    return w | ((atLeastA & ~pastZ) >> 2);
}

inline uint64_t Finish(uint64_t h, size_t length) {
    h ^= length * kHashMultiplier;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

// The hash of a folded name of ASCII bytes alone, eight at a time; where a byte is not ASCII,
// nonAscii is set and there is no hash.
inline uint64_t AsciiHash(const char* p, size_t n, bool& nonAscii) {
    uint64_t h = 0;
    for (size_t i = 0; i < n; i += 8) {
        uint64_t w = 0;
        std::memcpy(&w, p + i, n - i < 8 ? n - i : 8);
        if (w & 0x8080808080808080ull) {
            nonAscii = true;
            return 0;
        }
        h = (h ^ FoldAsciiWord(w)) * kHashMultiplier;
        h ^= h >> 29;
    }
    nonAscii = false;
    return Finish(h, n);
}

} // namespace detail

// A hash of the name's folded characters: names that fold alike hash alike, whichever bytes
// spell them ("ſ" folds as "s" does: where every folded character is ASCII, the hash is that of
// the ASCII name).
inline uint64_t FoldedNameHash(std::string_view name) {
    bool nonAscii;
    const uint64_t ascii = detail::AsciiHash(name.data(), name.size(), nonAscii);
    if (!nonAscii)
        return ascii;
    char folded[256];
    size_t n = 0;
    bool allAscii = true;
    uint64_t h = 14695981039346656037ull; // FNV-1a over the folded units
    for (size_t i = 0; i < name.size();) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        uint32_t unit;
        if (c < 0x80) {
            unit = host::FoldAscii(c);
            ++i;
        } else {
            unit = host::NextFolded(name, i);
        }
        allAscii = allAscii && unit < 0x80 && n < sizeof folded;
        if (allAscii)
            folded[n++] = static_cast<char>(unit);
        h ^= unit;
        h *= 1099511628211ull;
    }
    if (allAscii)
        return detail::AsciiHash(folded, n, nonAscii);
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
