// SPDX-License-Identifier: MIT
// Reading the tools' listings back in tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

std::vector<std::string> SplitLines(const std::string& text);

// The path column of each listing line ("C:\sub\a.txt"), in output order. A listing line has
// the size column followed by two blanks and a drive letter with a colon.
std::vector<std::string> ListedPaths(const std::string& out);
std::vector<std::string> Sorted(std::vector<std::string> v);

// QUIBB's totals line: "\nFiles: F  Bytes: B (S slack)\n".
std::string QuibbTotals(uint64_t files, uint64_t bytes, uint64_t slack);
