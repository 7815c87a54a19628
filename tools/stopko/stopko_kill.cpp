// SPDX-License-Identifier: MIT
#include "tools/stopko/stopko_kill.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr unsigned long kKernelThreadFlag = 0x00200000; // PF_KTHREAD in /proc/PID/stat

// By number: Debian 12's C library declares these without C linkage.
int OpenPidfd(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

int SignalPidfd(int pidfd, int sig) {
    return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
}

enum class Kind { Process, NotAProcess, Unknown };

std::string ReadProcFile(pid_t pid, const char* name) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/%s", pid, name);
    std::string text;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buf[1024];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    close(fd);
    return text;
}

// More threads than the first: a process whose first thread has ended shows as a zombie while
// the others still run, and a signal still ends it.
bool HasOtherThreads(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task", pid);
    DIR* dir = opendir(path);
    if (!dir)
        return false;
    int threads = 0;
    while (dirent* e = readdir(dir))
        threads += e->d_name[0] != '.';
    closedir(dir);
    return threads > 1;
}

// What /proc says of the id: a process, or a thread id, kernel thread or zombie. Unknown when
// /proc does not show it (hidden from this user, or gone): the signal then tells.
Kind KindOf(pid_t pid) {
    // The fields after the command name, which may itself hold ")" and blanks.
    std::string stat = ReadProcFile(pid, "stat");
    size_t close = stat.rfind(')');
    char state = 0;
    unsigned long flags = 0;
    if (close == std::string::npos ||
        std::sscanf(stat.c_str() + close + 1, " %c %*d %*d %*d %*d %*d %lu", &state, &flags) != 2)
        return Kind::Unknown;
    if (flags & kKernelThreadFlag)
        return Kind::NotAProcess;
    // /proc also answers for the id of any thread; only the first thread's id is the process's.
    std::string status = ReadProcFile(pid, "status");
    size_t at = status.find("\nTgid:");
    if (at == std::string::npos)
        return Kind::Unknown;
    if (std::strtol(status.c_str() + at + 6, nullptr, 10) != pid)
        return Kind::NotAProcess;
    if ((state == 'Z' || state == 'X') && !HasOtherThreads(pid))
        return Kind::NotAProcess;
    return Kind::Process;
}

APIRET FromErrno(int err) {
    if (err == ESRCH)
        return ERROR_INVALID_PROCID;
    if (err == EPERM)
        return ERROR_ACCESS_DENIED;
    return ApiretFromErrno(err);
}

} // namespace

APIRET EndProcess(uint64_t id) {
    // 0 would be the caller's own group and a negative pid_t a whole group or every process.
    if (id == 0 || id > INT_MAX)
        return ERROR_INVALID_PROCID;
    const pid_t pid = static_cast<pid_t>(id);
    // The descriptor holds on to this very process: should it end and its id be handed out
    // again while it is looked at, the signal below cannot reach the newcomer. The kernel
    // gives one only for a process's first thread.
    int pidfd = OpenPidfd(pid);
    if (pidfd < 0 && errno != ENOSYS)
        return errno == EINVAL || errno == ENOENT ? ERROR_INVALID_PROCID : FromErrno(errno);
    APIRET rc = NO_ERROR;
    if (KindOf(pid) == Kind::NotAProcess)
        rc = ERROR_INVALID_PROCID;
    else if ((pidfd >= 0 ? SignalPidfd(pidfd, SIGTERM) : kill(pid, SIGTERM)) != 0)
        rc = FromErrno(errno);
    if (pidfd >= 0)
        close(pidfd);
    return rc;
}
