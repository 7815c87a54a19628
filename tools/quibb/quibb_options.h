// SPDX-License-Identifier: MIT
// QUIBB's settings, all taken from the command line before the walk.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace quibb {

struct QuibbOptions {
    std::string pattern = "*";
    uint32_t attributeMask = 0; // FILE_READONLY | FILE_HIDDEN | ...; 0 = no attribute filter
    // Day counts are kept wider than the 16-bit day numbers they are compared with, so that a
    // huge /LW never wraps into a small one.
    uint32_t daysSinceAccess = 0;
    uint32_t daysSinceWrite = 0;
    uint64_t minimumSize = 0; // bytes
    bool openOnly = false;
    bool erase = false;
    bool longNamesOnly = false;
    bool shortNamesOnly = false;
    bool allDrives = false;
};

enum class ParseOutcome { Continue, UsagePrinted };

// Handles one argument: a switch, "?" (usage), or the pattern. /E asks for the erase
// confirmation on `out` and reads the answer from `in` at once.
ParseOutcome ParseSwitch(const char* arg, QuibbOptions& options, FILE* in, FILE* out);

} // namespace quibb
