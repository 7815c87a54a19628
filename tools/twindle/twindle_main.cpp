// SPDX-License-Identifier: MIT
#include "tools/twindle/twindle_main.h"

#include <cinttypes>
#include <cstdio>
#include <new>

#include "platform/linux/cmdline_text.h"
#include "platform/paths.h"
#include "tools/common/walk.h"
#include "tools/twindle/twindle_options.h"
#include "tools/twindle/twindle_report.h"
#include "tools/twindle/twindle_tree.h"

namespace twindle {

namespace {

// Every drive in letter order into one tree, so copies on different drives are found; a drive
// whose root is that of an earlier one is not read again (its files are no copies of
// themselves). Drives that cannot be read are left out.
void ScanAllDrives(Tree& tree, const TwindleOptions& options) {
    for (char letter : tools::DistinctDrives())
        ScanDrive(tree, letter, options.pattern);
}

int Run(int argc, char** argv) {
    TwindleOptions options;
    for (int i = 1; i < argc; ++i)
        if (ParseSwitch(argv[i], options) == ParseOutcome::UsagePrinted)
            return 0;

    if (!tools::IsNamePattern(options.pattern))
        return tools::RefusePattern("TWINDLE", options.pattern);
    uint32_t drive, map;
    APIRET rc = DosQueryCurrentDisk(&drive, &map);
    if (rc != NO_ERROR) {
        // Outside every drive there is no tree to read and no place to come back to.
        std::printf("TWINDLE error: get current disk (rc=%lu)\n", static_cast<unsigned long>(rc));
        return 1;
    }
    uint64_t printed;
    {
        Tree tree;
        if (options.allDrives) {
            ScanAllDrives(tree, options);
        } else {
            ScanDrive(tree, static_cast<char>('A' + drive - 1), options.pattern);
        }
        ExamineTwins(tree);
        printed = ReportTwins(tree, options, stdout, host::IsTerminal(STDOUT_FILENO));
    }
    if (printed != 0)
        std::printf("Duplicate files: %" PRIu64 "\n", printed);
    std::fputs("\n", stdout);
    // The walk never moved the current drive or directory: nothing to put back.
    return 0;
}

} // namespace

int TwindleMain(int argc, char** argv) {
    // Where no one reads the lines as they come, they leave in large writes (the buffer is
    // the stream's until the program ends; without one of its own, stdio keeps its size).
    static char outputBuffer[1 << 16];
    if (!host::IsTerminal(STDOUT_FILENO))
        std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
    std::fputs("TWINDLE 2.2, by Dremmox (?=help)\n\n", stdout);
    int status;
    try {
        status = Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("Memory exhausted.\n", stdout);
        status = 1;
    }
    std::fflush(stdout);
    return status;
}

} // namespace twindle
