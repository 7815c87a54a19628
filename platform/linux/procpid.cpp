// SPDX-License-Identifier: MIT
#include "platform/linux/procpid.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/linux/sysread.h"

namespace host {
namespace {

// /proc/PID/<name> whole; false when it cannot be read.
bool ReadOfPid(pid_t pid, const char* name, std::string& text) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/%s", static_cast<int>(pid), name);
    return ReadWholeFile(path, text);
}

// Serves both /proc and a task directory. Names that are not wholly a positive number, such as
// "self" or "..", are passed over; a directory that cannot be opened gives an empty list.
std::vector<pid_t> NumericEntries(const char* dir) {
    std::vector<pid_t> ids;
    DIR* d = opendir(dir);
    if (!d)
        return ids;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        long v = std::strtol(e->d_name, &end, 10);
        if (end != e->d_name && *end == '\0' && v > 0 && v <= INT_MAX)
            ids.push_back(static_cast<pid_t>(v));
    }
    closedir(d);
    return ids;
}

} // namespace

bool ReadPidStat(pid_t pid, PidStat& out) {
    std::string text;
    if (!ReadOfPid(pid, "stat", text))
        return false;
    // The last parenthesis ends the name: in "7 (a) b) S 1 ..." a search from the front would stop
    // inside it.
    size_t close = text.rfind(')');
    if (close == std::string::npos)
        return false;
    // state ppid pgrp session tty_nr tpgid flags
    char state = 0;
    int parent = 0;
    unsigned long flags = 0;
    // The starred fields are skipped and not counted, hence 3. The blank before %c matters, since
    // %c would otherwise read the space as the state.
    if (std::sscanf(text.c_str() + close + 1, " %c %d %*d %*d %*d %*d %lu", &state, &parent,
                    &flags) != 3)
        return false;
    // The caller's struct is written only once all three values are read.
    out = PidStat{state, static_cast<pid_t>(parent), flags};
    return true;
}

bool ReadThreadGroup(pid_t tid, pid_t& group) {
    std::string text;
    if (!ReadOfPid(tid, "status", text))
        return false;
    // The leading newline ties the match to the start of a line. It counts in the 6 characters
    // skipped below, and strtol passes the tab before the number.
    size_t at = text.find("\nTgid:");
    if (at == std::string::npos)
        return false;
    group = static_cast<pid_t>(std::strtol(text.c_str() + at + 6, nullptr, 10));
    return true;
}

std::vector<pid_t> ProcessIds() {
    return NumericEntries("/proc");
}

std::vector<pid_t> ThreadIds(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(pid));
    return NumericEntries(path);
}

bool IsOwnThread(pid_t tid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d", static_cast<int>(tid));
    // F_OK asks only whether the entry exists, so no directory listing is needed.
    return access(path, F_OK) == 0;
}

// By number: Debian 12's C library declares these without C linkage.
int OpenProcessFd(pid_t pid) {
    // The caller owns the descriptor and must close it.
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

int SignalProcessFd(int fd, int sig) {
    // With a null siginfo the kernel fills in the details as it does for kill.
    return static_cast<int>(syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0));
}

uint64_t PidMax() {
    uint64_t max = 0;
    if (FILE* f = std::fopen("/proc/sys/kernel/pid_max", "re")) {
        unsigned long long v = 0;
        // A failed parse leaves max at 0, the value for unreadable.
        if (std::fscanf(f, "%llu", &v) == 1)
            max = v;
        std::fclose(f);
    }
    return max;
}

std::string OwnProgramPath() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "";
    // readlink writes no terminator, so the length n must bound the string. If the program file
    // was removed while running, the kernel's " (deleted)" suffix stays in the result.
    return std::string(buf, static_cast<size_t>(n));
}

} // namespace host
