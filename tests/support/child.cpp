// SPDX-License-Identifier: MIT
#include "child.h"

#include "processes.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

// Forks a `sleep 30` for a test to signal and keeps in reaped_ whether its end has been collected,
// so the destructor signals only a pid that is still its own. EndsSoon watches other processes
// through /proc, as waitpid works only on children.
SleepingChild::SleepingChild() {
    pid_ = fork();
    if (pid_ == 0) {
        execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
}

SleepingChild::~SleepingChild() {
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

int SleepingChild::WaitForSignal() {
    int status = 0;
    if (reaped_ || !WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 2000))
        return 0;
    reaped_ = true;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

bool SleepingChild::Running() {
    if (!reaped_ && waitpid(pid_, nullptr, WNOHANG) == pid_)
        reaped_ = true;
    return !reaped_;
}

bool EndsSoon(pid_t pid) {
    return WaitUntil(
        [pid] {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string text;
            if (!std::getline(stat, text))
                return true;
            size_t close = text.rfind(')');
            return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
        },
        2000);
}

std::string Hex(unsigned long long v, bool upper) {
    char buf[32];
    std::snprintf(buf, sizeof buf, upper ? "%llX" : "%llx", v);
    return buf;
}
