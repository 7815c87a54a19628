// SPDX-License-Identifier: MIT
#include "tools/twindle/twindle_options.h"

#include <cctype>
#include <cstdio>

#include "platform/linux/cmdline_switches.h"
#include "platform/process.h"

namespace twindle {

ParseOutcome ParseSwitch(const char* arg, TwindleOptions& options) {
    if (arg[0] == '?') {
        std::fputs("Usage: <filespec> [/S, /D, /A, /I]\n"
                   "\t/S    include size comparison\n"
                   "\t/D    include date comparison\n"
                   "\t/A    search all drives\n"
                   "\t/I    run at idle time\n"
                   "\t?     help\n",
                   stdout);
        return ParseOutcome::UsagePrinted;
    }
    if (!host::IsSwitchArgument(arg)) {
        options.pattern = arg;
        return ParseOutcome::Continue;
    }
    switch (std::toupper(static_cast<unsigned char>(arg[1]))) {
    case 'A':
        options.allDrives = true;
        break;
    case 'D':
        options.sameDate = true;
        break;
    case 'S':
        options.sameSize = true;
        break;
    case 'I':
        DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, 0);
        break;
    default:
        break; // any other letter is ignored
    }
    return ParseOutcome::Continue;
}

} // namespace twindle
