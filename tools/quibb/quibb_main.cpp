#include "tools/quibb/quibb_main.h"

#include <cstdio>

#include "platform/datetime.h"
#include "platform/harderror.h"
#include "platform/paths.h"
#include "tools/common/walk.h"
#include "tools/quibb/quibb_options.h"
#include "tools/quibb/quibb_walk.h"

namespace quibb {

namespace {

// Where the run started: put back at its end.
struct Place {
    APIRET diskRc = NO_ERROR; // of the current disk's query: no current drive, no place
    bool known = false;
    uint32_t drive = 0;
    std::string dir;
};

Place CurrentPlace() {
    Place p;
    uint32_t map;
    p.diskRc = DosQueryCurrentDisk(&p.drive, &map);
    p.known = p.diskRc == NO_ERROR && DosQueryCurrentDir(0, p.dir) == NO_ERROR;
    return p;
}

void Restore(const Place& p) {
    if (!p.known)
        return;
    DosSetDefaultDisk(p.drive);
    DosSetCurrentDir("\\" + p.dir);
}

void WalkAllDrives(QuibbRun& run) {
    for (uint32_t n = 1; n <= 26; ++n) {
        if (DosSetDefaultDisk(n) == NO_ERROR) {
            DosError(FERR_DISABLEHARDERR);
            APIRET rc = DosSetCurrentDir("\\");
            DosError(FERR_ENABLEHARDERR);
            if (rc == NO_ERROR) {
                run.drive = static_cast<char>('A' + n - 1);
                WalkDrive(run);
                if (run.files != 0) {
                    PrintTotals(run);
                    std::fputs("\n\n", run.out);
                }
            }
        }
        run.files = run.bytes = run.slack = 0;
    }
}

} // namespace

int QuibbMain(int argc, char** argv) {
    std::fputs("QUIBB 2.2, by Dremmox (?=help)\n\n", stdout);
    QuibbOptions options;
    for (int i = 1; i < argc; ++i)
        if (ParseSwitch(argv[i], options, stdin, stdout) == ParseOutcome::UsagePrinted)
            return 0;
    if (!tools::IsNamePattern(options.pattern)) {
        std::fprintf(stderr,
                     "QUIBB: the pattern must be a file name, without drive or directory: %s\n",
                     options.pattern.c_str());
        return ERROR_INVALID_PARAMETER;
    }
    QuibbRun run;
    run.options = &options;
    run.today = TodayDayNumber();

    Place start = CurrentPlace();
    if (options.allDrives) {
        WalkAllDrives(run);
    } else {
        if (start.diskRc != NO_ERROR)
            Fatal("get current disk", start.diskRc);
        run.drive = static_cast<char>('A' + start.drive - 1);
        WalkDrive(run);
        PrintTotals(run);
    }
    Restore(start);
    std::fflush(stdout);
    return 0;
}

} // namespace quibb
