// SPDX-License-Identifier: MIT
// The process id argument of STOPKO, read as a hexadecimal number of full width.
#pragma once
#include <cstdint>
#include <string>

struct HexId {
    bool hasDigits = false; // at least one hexadecimal digit was read
    bool fits = false;      // the value fits in 64 bits and carries no minus sign
    uint64_t value = 0;
    std::string text; // the number in lower-case hex, as printed for an invalid id
};

// Like "%x": leading white space, an optional sign, an optional "0x", then hex digits up to the
// first other character.
HexId ParseHexId(const char* arg);
