/*
 * Rebuilds a text one UTF-8 sequence at a time, with '?' in place of what a terminal should not
 * receive. The decoder gives a length and a code point; the loop uses the length both to copy and
 * to advance, and a length of 0 marks a broken byte.
 */
#include "platform/spooler_text.h"

namespace {

// The length of the well-formed UTF-8 sequence at s[i] (shortest form, no surrogates, at most
// U+10FFFF) and its code point; 0 when the bytes there are not one.
size_t Sequence(std::string_view s, size_t i, char32_t& cp) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = byte(i);
    size_t len;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        len = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        len = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms decode to too small a value: E0 80 AF gives 0x2F, below 0x800, and is
    // refused.
    if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

std::string ShowableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        size_t len = Sequence(text, i, cp);
        if (len == 0 || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
            out += '?';
            // A broken sequence costs one byte, so E2 41 becomes "?A"; a whole control such as C2
            // 85 becomes a single '?'.
            i += len ? len : 1;
        } else {
            out.append(text, i, len);
            i += len;
        }
    }
    return out;
}
