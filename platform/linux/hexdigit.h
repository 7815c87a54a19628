// SPDX-License-Identifier: MIT
// The one reader of a hexadecimal digit, for every parser of hex text (escapes, ids, serials,
// attribute values): the same in every locale, where isxdigit need not be.
#pragma once

namespace host {

// The value of a hex digit (0-9, a-f, A-F), or -1 for any other character.
constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace host
