// SPDX-License-Identifier: MIT
#include "tools/stopko/stopko_pid.h"

#include <cctype>

#include "platform/linux/hexdigit.h"

HexId ParseHexId(const char* s) {
    HexId id;
    while (std::isspace(static_cast<unsigned char>(*s)))
        ++s;
    bool negative = false;
    if (*s == '+' || *s == '-')
        negative = *s++ == '-';
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && host::HexDigit(s[2]) >= 0)
        s += 2;
    std::string digits;
    bool overflow = false;
    for (int v; (v = host::HexDigit(*s)) >= 0; ++s) {
        id.hasDigits = true;
        if (digits.empty() && v == 0)
            continue; // leading zeros
        digits += "0123456789abcdef"[v];
        if (id.value >> 60)
            overflow = true;
        id.value = (id.value << 4) | static_cast<uint64_t>(v);
    }
    if (!id.hasDigits)
        return id;
    if (digits.empty())
        digits.assign(1, '0');
    id.fits = !overflow && !negative;
    id.text = (negative ? "-" : "") + digits;
    return id;
}
