// SPDX-License-Identifier: MIT
#include "platform/linux/casefold.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

namespace host {

namespace {

// The user's LC_CTYPE, taken from the environment once, without touching the process's own
// locale; the C locale knows no case beyond ASCII, so it stands for C.UTF-8 here.
locale_t UserCtype() {
    // The static initialiser runs once, even when several threads call first, and the handle is
    // kept for the life of the process. Callers still have to expect null, since the last fallback
    // can fail too.
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
        // Folding works on Unicode code points, so a locale with another codeset is freed and
        // replaced by C.UTF-8.
        if (l && std::strcmp(nl_langinfo_l(CODESET, l), "UTF-8") == 0)
            return l;
        if (l)
            freelocale(l);
        l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return loc;
}

uint32_t FoldCodePoint(uint32_t cp) {
    const locale_t loc = UserCtype();
    if (!loc)
        return cp;
    // Going up first merges letters that share an upper case: "ſ" (U+017F) becomes "S" and then
    // "s", where lowering alone would leave it as it is.
    const wint_t up = towupper_l(static_cast<wint_t>(cp), loc);
    return static_cast<uint32_t>(towlower_l(up, loc));
}

} // namespace

// The caller must pass i < s.size(), as the first byte is read unchecked.
size_t Utf8SequenceAt(std::string_view s, size_t i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len;
    uint32_t min;
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes.
    // For C3 84 that gives 3, then 3 << 6 | 4 = 0xC4, "Ä".
    uint32_t cp = c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        const unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (t & 0x3F);
    }
    // min rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

uint32_t NextFolded(std::string_view s, size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return FoldAscii(c);
    }
    const size_t len = Utf8SequenceAt(s, i);
    if (len == 0) {
        // Only this one byte is consumed, so the next call tries again right behind it, and a loop
        // over the string always advances.
        ++i;
        return kRawByte | c;
    }
    // Utf8SequenceAt has already checked the sequence and its bounds, so the decoding is repeated
    // here without tests.
    uint32_t cp = c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += len;
    return FoldCodePoint(cp);
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string CaseMapped(std::string_view s, bool upper) {
    std::string out;
    out.reserve(s.size());
    const locale_t loc = UserCtype();
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t len = c < 0x80 ? 1 : Utf8SequenceAt(s, i);
        if (c < 0x80) {
            const bool lower = c >= 'a' && c <= 'z';
            out += char(upper ? (lower ? c - ('a' - 'A') : c) : FoldAscii(c));
            ++i;
            continue;
        }
        if (len == 0 || !loc) {
            out += char(c);
            ++i;
            continue;
        }
        uint32_t cp = c & (0x7F >> len);
        for (size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        const wint_t mapped = upper ? towupper_l(static_cast<wint_t>(cp), loc)
                                    : towlower_l(static_cast<wint_t>(cp), loc);
        const uint32_t m = static_cast<uint32_t>(mapped);
        if (m > 0x10FFFF || (m >= 0xD800 && m <= 0xDFFF))
            out.append(s.substr(i, len));
        else
            AppendUtf8(out, m);
        i += len;
    }
    return out;
}

bool IsAscii(std::string_view s) {
    const char* d = s.data();
    size_t i = 0, n = s.size();
    uint64_t any = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        // memcpy allows any alignment, and byte order does not matter because only the top bit of
        // each byte is tested. Eleven bytes take one word and three single steps.
        std::memcpy(&w, d + i, 8);
        any |= w;
    }
    for (; i < n; ++i)
        any |= static_cast<unsigned char>(d[i]);
    return (any & 0x8080808080808080ull) == 0;
}

bool SameFolded(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
        if (NextFolded(a, i) != NextFolded(b, j))
            return false;
    // Both must end together, or one name is merely a prefix of the other. "ſ" against "S" ends at
    // i = 2 and j = 1, which is a match.
    return i == a.size() && j == b.size();
}

} // namespace host
