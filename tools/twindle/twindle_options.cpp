// SPDX-License-Identifier: MIT
#include "tools/twindle/twindle_options.h"

#include <cstdio>

#include "platform/linux/cmdline_switches.h"
#include "platform/process.h"
#include "tools/common/switch_table.h"

namespace twindle {

namespace {

constexpr tools::Switch<TwindleOptions> kSwitches[] = {
    {"A", tools::SwitchMatch::Letter, [](TwindleOptions& o, const char*) { o.allDrives = true; }},
    {"D", tools::SwitchMatch::Letter, [](TwindleOptions& o, const char*) { o.sameDate = true; }},
    {"S", tools::SwitchMatch::Letter, [](TwindleOptions& o, const char*) { o.sameSize = true; }},
    {"I", tools::SwitchMatch::Letter,
     [](TwindleOptions&, const char*) { DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, 0); }},
};

} // namespace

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
    tools::ApplySwitch<TwindleOptions>(kSwitches, arg + 1, options);
    return ParseOutcome::Continue;
}

} // namespace twindle
