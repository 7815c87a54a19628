// SPDX-License-Identifier: MIT
// The walk of one drive from its root: listing, totals and erasing.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/errors.h"
#include "platform/find.h"
#include "tools/quibb/quibb_options.h"

namespace quibb {

struct QuibbRun {
    const QuibbOptions* options = nullptr;
    uint16_t today = 0;
    char drive = 'C';
    std::string path;   // of the walked directory from the drive's root, "\" at the root
    uint64_t files = 0; // listed entries
    uint64_t bytes = 0; // sum of their sizes
    uint64_t slack = 0; // sum of allocated minus size
    FILE* out = stdout;
    // Names are shown for a person where they reach a terminal (set from the descriptors).
    bool outTerminal = false;
    bool errTerminal = false;
};

// Lists the tree under the root of run.drive (and erases when asked), relative to open
// directories only: the process's current directory is neither used nor moved. Returns
// NO_ERROR, or the error that kept the root from being opened (ERROR_INVALID_DRIVE,
// ERROR_NOT_READY, ...); anything below the root that cannot be read is named on standard
// error and the walk goes on.
APIRET WalkDrive(QuibbRun& run);

// "\nFiles: ...  Bytes: ... (... slack)\n"
void PrintTotals(const QuibbRun& run);

// Prints "QUIBB error: STEP (rc=N)" and ends the process with the return code.
[[noreturn]] void Fatal(const char* step, APIRET rc);

// The process exit status for a return code: the shell sees 8 bits, and a code whose low byte
// is 0 must not read as success.
int ExitStatusOf(APIRET rc);

} // namespace quibb
