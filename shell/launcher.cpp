// SPDX-License-Identifier: MIT
// korvane: claims the one copy per display, then runs the status line (korvane-status) in
// this process. Nothing of the toolkit is loaded here, so a second copy ends at once.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/linux/cmdline_switches.h"
#include "platform/linux/procpid.h"
#include "shell/arguments.h"
#include "shell/onlycopy.h"

#ifndef KORVANE_STATUS_FROM_BIN
#define KORVANE_STATUS_FROM_BIN "../libexec/korvane"
#endif

namespace {

bool Set(const char* name) {
    const char* v = getenv(name);
    return v && *v;
}

// korvane-status beside this program (the build tree), else where it is installed.
std::string StatusProgram() {
    std::string dir = host::OwnProgramPath();
    if (dir.empty())
        return "";
    dir.erase(dir.rfind('/') + 1);
    for (std::string candidate :
         {dir + "korvane-status", dir + KORVANE_STATUS_FROM_BIN "/korvane-status"})
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    return "";
}

} // namespace

int main(int argc, char** argv) {
    // Refused before the claim: a second copy started with a wrong word says so too.
    if (const char* refused = ReadArguments(argc, argv).refused)
        return host::RefuseLongOption("korvane", refused);
    // Long options (--help, --version) and a start without a display are the status line's
    // own answers; only a start that will run takes the claim here.
    bool runs = Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM");
    for (char** a = argv + 1; *a; ++a)
        runs = runs && strncmp(*a, "--", 2) != 0;
    unsetenv(ClaimFdVariable);
    if (runs) {
        std::vector<int> held;
        if (ClaimOnlyCopy(&held) == 0)
            return 1; // another copy runs: end at once, silently
        std::string handed;
        for (int fd : held)
            if (fcntl(fd, F_SETFD, 0) == 0)
                handed += (handed.empty() ? "" : ",") + std::to_string(fd);
        if (!handed.empty())
            setenv(ClaimFdVariable, handed.c_str(), 1);
    }
    std::string program = StatusProgram();
    if (program.empty()) {
        fprintf(stderr, "korvane: korvane-status is not installed beside this program\n");
        return 127;
    }
    execv(program.c_str(), argv);
    fprintf(stderr, "korvane: cannot run %s: %s\n", program.c_str(), strerror(errno));
    return 127;
}
