// SPDX-License-Identifier: MIT
// STOPKO: ends one process given its id in hexadecimal.
#include <cinttypes>
#include <cstdio>

#include "platform/linux/cmdline_switches.h"
#include "tools/stopko/stopko_kill.h"
#include "tools/stopko/stopko_pid.h"

namespace {

// The shell sees 8 bits of the status; a code whose low byte is 0 must not read as success.
int ExitStatusOf(APIRET rc) {
    int low = static_cast<int>(rc & 0xFF);
    return rc == NO_ERROR ? 0 : (low != 0 ? low : 255);
}

void PrintUsage() {
    std::fputs("STOPKO v2.0, by Dremmox\n", stdout);
    std::fputs("Parms: pid (hex)\n", stdout);
}

int Stopko(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage();
        return 1;
    }
    HexId id = ParseHexId(argv[1]);
    APIRET rc;
    if (!id.hasDigits) {
        // No id at all: nothing is killed (0xFFFF would name a real process here).
        std::fputs("Invalid PID xffff\n", stdout);
        rc = ERROR_INVALID_PROCID;
    } else if (!id.fits) {
        std::printf("Invalid PID x%s\n", id.text.c_str());
        rc = ERROR_INVALID_PROCID;
    } else {
        rc = EndProcess(id.value);
        if (rc != NO_ERROR)
            std::printf("Invalid PID x%" PRIx64 "\n", id.value);
    }
    return ExitStatusOf(rc);
}

} // namespace

int main(int argc, char** argv) {
    GuardStandardOutput("STOPKO");
    // Refused before any argument is read: `stopko --force 1a2` ends nothing.
    if (const char* unknown = host::FindUnknownLongOption(argc, argv))
        return FinishStandardOutput(host::RefuseLongOption("STOPKO", unknown));
    switch (host::FindStandardSwitch(argc, argv)) {
    case host::StandardSwitch::Help:
        // What it prints without an argument, with the usage line a Linux user looks for.
        PrintUsage();
        std::fputs("Usage: stopko PID\n"
                   "  PID  the process id in hexadecimal, as the process status window shows it\n"
                   "       (1a2 ends process 418); the process gets SIGTERM\n",
                   stdout);
        return FinishStandardOutput(0);
    case host::StandardSwitch::Version:
        host::PrintVersion("stopko");
        return FinishStandardOutput(0);
    case host::StandardSwitch::None:
        break;
    }
    return FinishStandardOutput(Stopko(argc, argv));
}
