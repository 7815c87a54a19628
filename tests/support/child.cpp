// SPDX-License-Identifier: MIT
#include "child.h"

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
    for (int i = 0; i < 200 && !reaped_; ++i) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
        usleep(10000);
    }
    return 0;
}

bool SleepingChild::Running() {
    if (!reaped_ && waitpid(pid_, nullptr, WNOHANG) == pid_)
        reaped_ = true;
    return !reaped_;
}

bool EndsSoon(pid_t pid) {
    for (int i = 0; i < 200; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        if (!std::getline(stat, text))
            return true;
        // The name in parentheses may itself hold a ')', so the state letter is looked for after
        // the last one: in `12 (a) b) Z 1` it stands two places on.
        size_t close = text.rfind(')');
        if (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z')
            return true;
        usleep(10000);
    }
    return false;
}

std::string Hex(unsigned long long v, bool upper) {
    char buf[32];
    std::snprintf(buf, sizeof buf, upper ? "%llX" : "%llx", v);
    return buf;
}
