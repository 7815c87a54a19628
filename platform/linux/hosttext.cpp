// SPDX-License-Identifier: MIT
#include "platform/linux/hosttext.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <mutex>
#include <strings.h>

namespace host {

namespace {

bool IsUtf8Codeset(const char* cs) {
    return strcasecmp(cs, "UTF-8") == 0 || strcasecmp(cs, "UTF8") == 0 ||
           strcmp(cs, "ANSI_X3.4-1968") == 0 || strcmp(cs, "ASCII") == 0 ||
           strcmp(cs, "US-ASCII") == 0;
}

// Converters between UTF-8 and a non-UTF-8 locale codeset; iconv state is per thread.
struct Converter {
    iconv_t toLocale = iconv_t(-1);
    iconv_t fromLocale = iconv_t(-1);
    Converter() {
        toLocale = iconv_open(LocaleCodeset(), "UTF-8");
        fromLocale = iconv_open("UTF-8", LocaleCodeset());
    }
    ~Converter() {
        if (toLocale != iconv_t(-1))
            iconv_close(toLocale);
        if (fromLocale != iconv_t(-1))
            iconv_close(fromLocale);
    }
};

Converter& ThreadConverter() {
    thread_local Converter conv;
    return conv;
}

// One character through iconv; false when the target has no such character.
bool ConvertOne(iconv_t cd, const char* in, size_t inLen, char* out, size_t& outLen) {
    if (cd == iconv_t(-1))
        return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(in);
    char* op = out;
    size_t left = outLen;
    if (iconv(cd, &ip, &inLen, &op, &left) == size_t(-1))
        return false;
    outLen = size_t(op - out);
    return true;
}

// One well-formed UTF-8 character at text[i] (no overlong form, surrogate or value past
// U+10FFFF): its length, or 0 when the byte at i starts none.
size_t StrictUtf8(std::string_view text, size_t i, char32_t& ch) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        ch = c;
        return 1;
    }
    size_t len = c >= 0xC2 && c <= 0xDF   ? 2
                 : c >= 0xE0 && c <= 0xEF ? 3
                 : c >= 0xF0 && c <= 0xF4 ? 4
                                          : 0;
    if (len == 0 || i + len > text.size())
        return 0;
    ch = c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        ch = (ch << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ch < least[len] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return 0;
    return len;
}

// A character of a host text as it is shown: control characters become a backslash escape
// (\t \n \r \e, else \xHH with the code point), so one name stays one line and a line feed
// or an escape sequence in a file name cannot move the text around.
void AppendVisible(std::string& out, char32_t ch) {
    if (ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch <= 0x9F)) {
        char u[4];
        out.append(u, EncodeUtf8(ch, u));
        return;
    }
    switch (ch) {
    case '\t':
        out += "\\t";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case 0x1B:
        out += "\\e";
        return;
    default: {
        char hex[8];
        snprintf(hex, sizeof hex, "\\x%02X", unsigned(ch));
        out += hex;
    }
    }
}

// Locale text to UTF-8 through iconv; a byte the codeset cannot read becomes U+FFFD.
std::string LocaleToUtf8Lossy(std::string_view text) {
    iconv_t cd = ThreadConverter().fromLocale;
    std::string out;
    if (cd == iconv_t(-1)) {
        for (unsigned char c : text)
            out += c < 0x80 ? std::string(1, char(c)) : std::string("\xEF\xBF\xBD");
        return out;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buf[256];
    while (inLeft > 0) {
        char* op = buf;
        size_t outLeft = sizeof buf;
        size_t r = iconv(cd, &ip, &inLeft, &op, &outLeft);
        out.append(buf, size_t(op - buf));
        if (r != size_t(-1) || errno == E2BIG)
            continue;
        out += "\xEF\xBF\xBD";
        ++ip;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

} // namespace

size_t EncodeUtf8(char32_t ch, char* out) {
    if (ch < 0x80) {
        out[0] = char(ch);
        return 1;
    }
    if (ch < 0x800) {
        out[0] = char(0xC0 | (ch >> 6));
        out[1] = char(0x80 | (ch & 0x3F));
        return 2;
    }
    if (ch < 0x10000) {
        out[0] = char(0xE0 | (ch >> 12));
        out[1] = char(0x80 | ((ch >> 6) & 0x3F));
        out[2] = char(0x80 | (ch & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (ch >> 18));
    out[1] = char(0x80 | ((ch >> 12) & 0x3F));
    out[2] = char(0x80 | ((ch >> 6) & 0x3F));
    out[3] = char(0x80 | (ch & 0x3F));
    return 4;
}

const char* LocaleCodeset() {
    static std::once_flag once;
    static char codeset[64] = "UTF-8";
    std::call_once(once, [] {
        const char* cs = nl_langinfo(CODESET);
        if (cs && *cs && !IsUtf8Codeset(cs))
            snprintf(codeset, sizeof codeset, "%s", cs);
    });
    return codeset;
}

bool Utf8CharToLocale(const char* in, size_t inLen, char* out, size_t& outLen) {
    return ConvertOne(ThreadConverter().toLocale, in, inLen, out, outLen);
}

iconv_t LocaleToUtf8Converter() {
    return ThreadConverter().fromLocale;
}

std::string HostTextForDisplay(std::string_view hostBytes) {
    if (strcmp(LocaleCodeset(), "UTF-8") != 0)
        return VisibleUtf8(LocaleToUtf8Lossy(hostBytes));
    return VisibleUtf8(hostBytes);
}

std::string VisibleUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t ch;
        size_t len = StrictUtf8(utf8, i, ch);
        if (len == 0) {
            ch = 0xFFFD;
            len = 1;
        }
        AppendVisible(out, ch);
        i += len;
    }
    return out;
}

std::string Utf8ToLocale(std::string_view utf8) {
    if (strcmp(LocaleCodeset(), "UTF-8") == 0)
        return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t ch;
        size_t len = StrictUtf8(utf8, i, ch);
        if (len == 0) {
            out += '?';
            ++i;
            continue;
        }
        char enc[16];
        size_t elen = sizeof enc;
        if (ConvertOne(ThreadConverter().toLocale, utf8.data() + i, len, enc, elen))
            out.append(enc, elen);
        else
            out += '?';
        i += len;
    }
    return out;
}

} // namespace host
