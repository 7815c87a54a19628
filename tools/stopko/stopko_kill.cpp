// SPDX-License-Identifier: MIT
#include "tools/stopko/stopko_kill.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <unistd.h>

#include "platform/linux/procpid.h"

namespace {

constexpr unsigned long kKernelThreadFlag = 0x00200000; // PF_KTHREAD in /proc/PID/stat

enum class Kind { Process, NotAProcess, Unknown };

// What /proc says of the id: a process, or a thread id, kernel thread or zombie. Unknown when
// /proc does not show it (hidden from this user, or gone): the signal then tells.
Kind KindOf(pid_t pid) {
    host::PidStat stat;
    if (!host::ReadPidStat(pid, stat))
        return Kind::Unknown;
    if (stat.flags & kKernelThreadFlag)
        return Kind::NotAProcess;
    // /proc also answers for the id of any thread; only the first thread's id is the process's.
    pid_t group = 0;
    if (!host::ReadThreadGroup(pid, group))
        return Kind::Unknown;
    if (group != pid)
        return Kind::NotAProcess;
    // A process whose first thread has ended shows as a zombie while the others still run, and
    // a signal still ends it.
    if ((stat.state == 'Z' || stat.state == 'X') && host::ThreadIds(pid).size() <= 1)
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
    int pidfd = host::OpenProcessFd(pid);
    if (pidfd < 0 && errno != ENOSYS)
        return errno == EINVAL || errno == ENOENT ? ERROR_INVALID_PROCID : FromErrno(errno);
    APIRET rc = NO_ERROR;
    if (KindOf(pid) == Kind::NotAProcess)
        rc = ERROR_INVALID_PROCID;
    else if ((pidfd >= 0 ? host::SignalProcessFd(pidfd, SIGTERM) : kill(pid, SIGTERM)) != 0)
        rc = FromErrno(errno);
    if (pidfd >= 0)
        close(pidfd);
    return rc;
}
