// SPDX-License-Identifier: MIT
#include "tools/quibb/quibb_main.h"

#include <cstdio>

#include "platform/datetime.h"
#include "platform/fileio.h"
#include "platform/linux/cmdline_text.h"
#include "platform/paths.h"
#include "tools/common/walk.h"
#include "tools/quibb/quibb_options.h"
#include "tools/quibb/quibb_walk.h"

namespace quibb {

namespace {

// Every drive in letter order; one whose root is that of an earlier drive is not walked
// again. Drives that cannot be walked print nothing.
void WalkAllDrives(QuibbRun& run) {
    for (char letter : tools::DistinctDrives()) {
        run.files = run.bytes = run.slack = 0;
        run.drive = letter;
        if (WalkDrive(run) == NO_ERROR && run.files != 0) {
            PrintTotals(run);
            std::fputs("\n\n", run.out);
        }
    }
    run.files = run.bytes = run.slack = 0;
}

} // namespace

int QuibbMain(int argc, char** argv) {
    std::fputs("QUIBB 2.2, by Dremmox (?=help)\n\n", stdout);
    QuibbOptions options;
    for (int i = 1; i < argc; ++i)
        if (ParseSwitch(argv[i], options, stdin, stdout) == ParseOutcome::UsagePrinted)
            return 0;
    if (!tools::IsNamePattern(options.pattern))
        return tools::RefusePattern("QUIBB", options.pattern);
    // Said once, not for every file: without the rights, files only other users have open are
    // not seen as open.
    if (options.openOnly && !SeesEveryOpenFile())
        std::fputs("QUIBB: without the rights to see other users' processes, files only they "
                   "have open are not listed\n",
                   stderr);
    QuibbRun run;
    run.options = &options;
    run.outTerminal = host::IsTerminal(STDOUT_FILENO);
    run.errTerminal = host::IsTerminal(STDERR_FILENO);
    run.today = TodayDayNumber();

    // The walk never moves the current directory: there is nothing to put back.
    if (options.allDrives) {
        WalkAllDrives(run);
    } else {
        uint32_t drive = 0, map = 0;
        if (APIRET rc = DosQueryCurrentDisk(&drive, &map))
            Fatal("get current disk", rc);
        run.drive = static_cast<char>('A' + drive - 1);
        if (APIRET rc = WalkDrive(run))
            Fatal("change dir", rc);
        PrintTotals(run);
    }
    std::fflush(stdout);
    return 0;
}

} // namespace quibb
