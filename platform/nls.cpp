// SPDX-License-Identifier: MIT
#include "platform/nls.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>

NationalTimeFormat ParseTimeFormat(const char* fmt) {
    NationalTimeFormat out;
    if (!fmt)
        return out;
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        // Flags, width and the E/O modifiers do not change which directive it is.
        while (*p && (strchr("_-0^#", *p) || (*p >= '0' && *p <= '9')))
            ++p;
        if (*p == 'E' || *p == 'O')
            ++p;
        if (!*p)
            break;
        switch (*p) {
        case 'H':
        case 'k':
            out.iTime = 1;
            break;
        case 'I':
        case 'l':
            out.iTime = 0;
            break;
        case 'r':
            out.iTime = 0;
            return out; // "%I:%M:%S %p"
        case 'T':
        case 'R':
            out.iTime = 1;
            return out; // "%H:%M"
        default:
            continue;
        }
        // The character behind the hour directive separates hours from minutes.
        char next = p[1];
        // Only a single printable ASCII byte fits the one-character separator: a multibyte
        // one ("時") would leave half a character.
        if (next > ' ' && next < 0x7F && next != '%')
            out.sTime[0] = next;
        return out;
    }
    return out;
}

NationalTimeFormat QueryNationalTimeFormat() {
    locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (!loc)
        loc = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    if (!loc)
        return NationalTimeFormat{};
    NationalTimeFormat out = ParseTimeFormat(nl_langinfo_l(T_FMT, loc));
    freelocale(loc);
    return out;
}

bool QueryPmNational(const std::string& key, std::string& value) {
    NationalTimeFormat f = QueryNationalTimeFormat();
    if (key == "iTime") {
        value = f.iTime ? "1" : "0";
        return true;
    }
    if (key == "sTime") {
        value = f.sTime;
        return true;
    }
    return false;
}
