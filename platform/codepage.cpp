// SPDX-License-Identifier: MIT
#include "platform/codepage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>

namespace {

// Code page 437, bytes 0x80 to 0xFF.
constexpr char16_t High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Bytes 0x01 to 0x1F drawn as the code page's symbols.
constexpr char16_t Low[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// One UTF-8 character at text[i]; advances i. Malformed bytes read as U+FFFD.
char32_t DecodeUtf8(std::string_view text, size_t& i) {
    unsigned char c = text[i++];
    if (c < 0x80)
        return c;
    // The number of continuation bytes the lead byte promises; -1 marks a continuation byte (0x80
    // to 0xBF) standing where a character should start.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0)
        return 0xFFFD;
    // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two or
    // three further bytes.
    char32_t ch = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks the sequence is not consumed, so it is read as the next character:
        // C3 41 gives U+FFFD and then 'A'.
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 0xFFFD;
        ch = (ch << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return ch;
}

} // namespace

char32_t Cp437ToUnicode(unsigned char byte) {
    if (byte >= 0x80)
        return High[byte - 0x80];
    if (byte == 0x7F)
        return 0x2302;
    // NUL, tab, line feed and carriage return keep their control meaning instead of becoming
    // symbols, so line breaks in a text survive the conversion.
    if (byte < 0x20 && byte != 0 && byte != '\t' && byte != '\n' && byte != '\r')
        return Low[byte];
    return byte;
}

// Returns the byte, or -1 when the code page has no such character. Values below 0x80 stand for
// themselves except 0x7F, whose place holds U+2302. U+00E9 is High[2], so it gives 0x82.
int UnicodeToCp437(char32_t ch) {
    if (ch < 0x80 && ch != 0x7F)
        return int(ch);
    for (int b = 0; b < 128; ++b)
        if (High[b] == ch)
            return 0x80 + b;
    // Starts at 1 because Low[0] is only a placeholder. U+00A7 is found at index 21 and gives
    // 0x15.
    for (int b = 1; b < 32; ++b)
        if (Low[b] == ch)
            return b;
    if (ch == 0x2302)
        return 0x7F;
    return -1;
}

size_t Cp437ToLocale(const char* text, size_t length, char* out, size_t size) {
    if (size == 0)
        return 0;
    bool utf8 = strcmp(LocaleCodeset(), "UTF-8") == 0;
    size_t n = 0;
    for (size_t i = 0; i < length; ++i) {
        char u[4];
        size_t ulen = host::EncodeUtf8(Cp437ToUnicode(static_cast<unsigned char>(text[i])), u);
        char enc[16];
        size_t elen = sizeof enc;
        if (utf8) {
            memcpy(enc, u, ulen);
            elen = ulen;
        } else if (!host::Utf8CharToLocale(u, ulen, enc, elen)) {
            enc[0] = '?';
            elen = 1;
        }
        if (n + elen > size - 1)
            break;
        memcpy(out + n, enc, elen);
        n += elen;
    }
    out[n] = 0;
    return n;
}

std::string Cp437ToLocale(std::string_view text) {
    // In UTF-8 a code page character takes at most three bytes, since the tables hold nothing past
    // U+FFFF; the resize then cuts the unused tail and the terminator.
    std::string out(text.size() * 4 + 1, '\0');
    out.resize(Cp437ToLocale(text.data(), text.size(), out.data(), out.size()));
    return out;
}

std::string Cp437ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        char u[4];
        out.append(u, host::EncodeUtf8(Cp437ToUnicode(c), u));
    }
    return out;
}

std::string Utf8ToCp437(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // DecodeUtf8 advances i itself. Each character yields one byte, and malformed input arrives as
    // U+FFFD, which the code page lacks, so it becomes '?'.
    for (size_t i = 0; i < text.size();) {
        int b = UnicodeToCp437(DecodeUtf8(text, i));
        out.push_back(b < 0 ? '?' : char(b));
    }
    return out;
}

std::string LocaleToCp437(std::string_view text) {
    if (strcmp(LocaleCodeset(), "UTF-8") == 0)
        return Utf8ToCp437(text);
    iconv_t cd = host::LocaleToUtf8Converter();
    if (cd == iconv_t(-1))
        return std::string(text);
    std::string utf8(text.size() * 4 + 4, '\0');
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* op = utf8.data();
    size_t outLeft = utf8.size();
    while (inLeft > 0) {
        if (iconv(cd, &ip, &inLeft, &op, &outLeft) != size_t(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            break;
        // An unreadable byte: keep going behind it.
        *op++ = '?';
        --outLeft;
        ++ip;
        --inLeft;
    }
    utf8.resize(size_t(op - utf8.data()));
    return Utf8ToCp437(utf8);
}

size_t Utf8CutPoint(std::string_view utf8, size_t maxBytes) {
    if (utf8.size() <= maxBytes)
        return utf8.size();
    size_t n = maxBytes;
    // utf8[n] is the first byte to be cut off; while it is a continuation byte the cut would split
    // a character, so it moves back. For 61 C3 A9 and maxBytes 2, byte 2 is A9, so the cut moves
    // to 1.
    while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

// A character here is one code point: a byte and the continuation bytes behind it. A shorter text
// is left as it is.
void CutScreenText(std::string& utf8, size_t characters) {
    size_t i = 0;
    for (size_t n = 0; i < utf8.size() && n < characters; ++n) {
        ++i;
        while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80)
            ++i;
    }
    utf8.resize(i);
}

namespace {

// Counts the bytes that are not continuation bytes, so 61 C3 A9 counts as 2.
size_t Utf8Characters(std::string_view utf8) {
    size_t n = 0;
    for (unsigned char c : utf8)
        n += (c & 0xC0) != 0x80;
    return n;
}

// One %s: the text shown, cut to the precision and padded to the width, both in characters.
void AppendTextField(std::string& out, const ScreenArg& arg, bool left, int width, int precision) {
    // Converted before cutting and padding, so an escape counts at its shown length: a line feed
    // in a host text takes two characters.
    std::string shown = arg.kind == ScreenArg::Cp437  ? Cp437ToUtf8(arg.text)
                        : arg.kind == ScreenArg::Host ? HostTextForDisplay(arg.text)
                                                      : std::string(arg.text);
    if (precision >= 0)
        CutScreenText(shown, size_t(precision));
    size_t n = Utf8Characters(shown);
    // The comparison comes before the subtraction, which would wrap for a text longer than the
    // width. Width 5 and a single U+00E9 give four blanks, although the character takes two bytes.
    std::string pad(width > 0 && size_t(width) > n ? size_t(width) - n : 0, ' ');
    out += left ? shown + pad : pad + shown;
}

} // namespace

std::string FormatScreenArgs(const char* cp437Format, const ScreenArg* args, size_t count) {
    std::string out;
    std::string_view f = cp437Format ? cp437Format : "";
    size_t next = 0;
    size_t i = 0;
    while (i < f.size()) {
        size_t pct = f.find('%', i);
        out += Cp437ToUtf8(f.substr(i, pct == f.npos ? f.npos : pct - i));
        if (pct == f.npos)
            break;
        i = pct + 1;
        if (i < f.size() && f[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::string flags;
        while (i < f.size() && strchr("-+ #0", f[i]))
            flags += f[i++];
        int width = 0;
        while (i < f.size() && f[i] >= '0' && f[i] <= '9')
            width = width * 10 + (f[i++] - '0');
        int precision = -1;
        if (i < f.size() && f[i] == '.') {
            precision = 0;
            for (++i; i < f.size() && f[i] >= '0' && f[i] <= '9'; ++i)
                precision = precision * 10 + (f[i] - '0');
        }
        while (i < f.size() && strchr("hlLqjzt", f[i]))
            ++i;
        if (i >= f.size())
            break;
        char conv = f[i++];
        if (next >= count) {
            out += '?';
            continue;
        }
        const ScreenArg& arg = args[next++];
        bool text = arg.kind == ScreenArg::Cp437 || arg.kind == ScreenArg::Host ||
                    arg.kind == ScreenArg::Screen;
        if (conv == 's') {
            if (text)
                AppendTextField(out, arg, flags.find('-') != std::string::npos, width, precision);
            else
                out += '?';
            continue;
        }
        if (text || !strchr("diouxXcfFeEgGaA", conv)) {
            out += '?';
            continue;
        }
        std::string conversion = "%" + flags + (width ? std::to_string(width) : "") +
                                 (precision >= 0 ? "." + std::to_string(precision) : "");
        char buf[128];
        if (conv == 'c') {
            long long v = arg.kind == ScreenArg::Signed ? arg.s : (long long)arg.u;
            snprintf(buf, sizeof buf, (conversion + 'c').c_str(), int((unsigned char)v));
        } else if (strchr("fFeEgGaA", conv)) {
            double v = arg.kind == ScreenArg::Real     ? arg.d
                       : arg.kind == ScreenArg::Signed ? double(arg.s)
                                                       : double(arg.u);
            snprintf(buf, sizeof buf, (conversion + conv).c_str(), v);
        } else if (arg.kind == ScreenArg::Real) {
            out += '?';
            continue;
        } else if (conv == 'd' || conv == 'i') {
            long long v = arg.kind == ScreenArg::Signed ? arg.s : (long long)arg.u;
            snprintf(buf, sizeof buf, (conversion + "ll" + conv).c_str(), v);
        } else {
            unsigned long long v =
                arg.kind == ScreenArg::Unsigned ? arg.u : (unsigned long long)arg.s;
            snprintf(buf, sizeof buf, (conversion + "ll" + conv).c_str(), v);
        }
        out += Cp437ToUtf8(buf);
    }
    return out;
}
