// SPDX-License-Identifier: MIT
// Groups of like files and their report.
#pragma once
#include <cstdint>
#include <cstdio>

#include "tools/twindle/twindle_options.h"
#include "tools/twindle/twindle_tree.h"

namespace twindle {

// Prints every group of like files (same name without regard to case; with /S also the same
// size, with /D the same last-write date): for each file in walk order that has twins and was
// not printed yet, its later copies in walk order, then itself, then an empty line.
// Paths and names are shown for a person when `terminal` is set, else written byte for byte.
// Returns the number of lines printed.
uint64_t ReportTwins(const Tree& tree, const TwindleOptions& options, FILE* out, bool terminal);

} // namespace twindle
