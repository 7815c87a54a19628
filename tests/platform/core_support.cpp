// SPDX-License-Identifier: MIT
#include "core_support.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/drives.h"

// Puts process-wide state (the environment, the working directory, the drive map, the C library's
// time zone) into a known condition for a scope and back again, or confines such changes to a
// forked child. Each scope remembers whether its variable existed as well as its text, so an unset
// one ends unset.
DriveScope::DriveScope(const char* value) {
    savedCwd_ = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    const char* old = std::getenv("KORVANE_DRIVES");
    hadValue_ = old != nullptr;
    if (old)
        oldValue_ = old;
    if (value)
        setenv("KORVANE_DRIVES", value, 1);
    else
        unsetenv("KORVANE_DRIVES");
    ReloadDriveMap();
}

DriveScope::~DriveScope() {
    if (savedCwd_ >= 0) {
        // Somewhere that stays, where the folder the test began in went away.
        if (fchdir(savedCwd_) != 0 && chdir("/") != 0)
            perror("chdir /");
        close(savedCwd_);
    }
    if (hadValue_)
        setenv("KORVANE_DRIVES", oldValue_.c_str(), 1);
    else
        unsetenv("KORVANE_DRIVES");
    ReloadDriveMap();
}

TzScope::TzScope(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (old)
        old_ = old;
    setenv("TZ", tz, 1);
    tzset();
}

TzScope::~TzScope() {
    if (had_)
        setenv("TZ", old_.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

int RunInChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        int rc = 100;
        try {
            rc = body();
        } catch (...) {
            rc = 101;
        }
        // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
        // otherwise run or print a second time.
        _exit(rc);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool BecomeNobody() {
    // The uid goes last: without uid 0 the groups could no longer be changed.
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
        return false;
    // Changing the uid clears the dumpable flag, so it is set again afterwards.
    prctl(PR_SET_DUMPABLE, 1);
    return getuid() == kNobody;
}
