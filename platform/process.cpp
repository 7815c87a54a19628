// SPDX-License-Identifier: MIT
// DosKillProcess and DosSetPriority on Linux: kill(2) with SIGTERM, and the scheduling policy
// and nice value of each thread (Linux schedules threads, not processes).
#include "platform/process.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "platform/linux/procpid.h"

namespace {

// Largest pid the kernel hands out plus one; PID_MAX_LIMIT when /proc cannot tell.
uint64_t PidLimit() {
    uint64_t limit = host::PidMax();
    return limit > 0 ? limit : 4194304;
}

// An id that can name a process: never 0 (kill(0) is the caller's group) and never a value that
// would turn negative in a pid_t (kill(-1) is every process).
bool CanBePid(uint64_t id) {
    return id != 0 && id <= INT_MAX && id < PidLimit();
}

// Every descendant of root, parents before their children.
std::vector<pid_t> DescendantsOf(pid_t root) {
    std::unordered_map<pid_t, std::vector<pid_t>> children;
    for (pid_t p : host::ProcessIds()) {
        host::PidStat stat;
        if (host::ReadPidStat(p, stat))
            children[stat.parent].push_back(p);
    }
    std::vector<pid_t> out;
    std::vector<pid_t> todo{root};
    while (!todo.empty()) {
        pid_t p = todo.back();
        todo.pop_back();
        auto it = children.find(p);
        if (it == children.end())
            continue;
        for (pid_t c : it->second) {
            out.push_back(c);
            todo.push_back(c);
        }
    }
    return out;
}

// What a signal's result means for the caller (0, or -1 and errno).
APIRET SignalError(int result) {
    if (result == 0)
        return NO_ERROR;
    if (errno == ESRCH)
        return ERROR_INVALID_PROCID;
    if (errno == EPERM)
        return ERROR_ACCESS_DENIED;
    return ApiretFromErrno(errno);
}

APIRET KillOne(pid_t pid) {
    return SignalError(kill(pid, SIGTERM));
}

pid_t CallingThread() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

bool ThreadOfThisProcess(uint64_t tid) {
    return tid != 0 && tid <= INT_MAX && host::IsOwnThread(static_cast<pid_t>(tid));
}

// Lowest nice value this thread may take: tries from the top down, since the limit depends on
// CAP_SYS_NICE and RLIMIT_NICE, and stops at the value it already has.
void RaiseAsFarAsAllowed(pid_t tid) {
    errno = 0;
    int current = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (errno != 0)
        return;
    for (int n = -20; n < current; ++n)
        if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), n) == 0)
            return;
}

// A nice value within the normal class; lowering it needs a privilege the process may lack, in
// which case the thread keeps the value it has.
void SetNice(pid_t tid, int nice) {
    if (nice < -20)
        nice = -20;
    if (nice > 19)
        nice = 19;
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
}

APIRET SchedulerError(int err, APIRET missing) {
    if (err == ESRCH)
        return missing;
    if (err == EPERM)
        return ERROR_ACCESS_DENIED;
    return ApiretFromErrno(err);
}

APIRET SetThreadClass(pid_t tid, uint32_t priorityClass, int32_t delta, APIRET missing) {
    sched_param param{};
    int policy = sched_getscheduler(tid);
    if (policy < 0)
        return SchedulerError(errno, missing);
    switch (priorityClass) {
    case PRTYC_IDLETIME:
        if (sched_setscheduler(tid, SCHED_IDLE, &param) != 0)
            return SchedulerError(errno, missing);
        return NO_ERROR;
    case PRTYC_REGULAR:
    case PRTYC_FOREGROUNDSERVER:
        if (policy != SCHED_OTHER && sched_setscheduler(tid, SCHED_OTHER, &param) != 0)
            return SchedulerError(errno, missing);
        SetNice(tid, -delta);
        return NO_ERROR;
    case PRTYC_TIMECRITICAL:
        // Never real-time: the normal class at the best nice value allowed.
        if (policy != SCHED_OTHER && sched_setscheduler(tid, SCHED_OTHER, &param) != 0)
            return SchedulerError(errno, missing);
        RaiseAsFarAsAllowed(tid);
        return NO_ERROR;
    default: // PRTYC_NOCHANGE: only the level moves, and only where there are levels
        if (delta != 0 && (policy == SCHED_OTHER || policy == SCHED_BATCH)) {
            errno = 0;
            int current = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
            if (errno == 0)
                SetNice(tid, current - delta);
        }
        return NO_ERROR;
    }
}

} // namespace

APIRET DosKillProcess(uint32_t action, PID pid) {
    if (action != DKP_PROCESS && action != DKP_PROCESSTREE)
        return ERROR_INVALID_PARAMETER;
    if (!CanBePid(pid))
        return ERROR_INVALID_PROCID;
    pid_t target = static_cast<pid_t>(pid);
    // kill(2) given any thread's id ends that thread's whole process: only a process's first
    // thread names the process. The descriptor is given only for that one, and holds on to
    // the process while its tree is read, so that the signal cannot reach a newcomer.
    int fd = host::OpenProcessFd(target);
    if (fd < 0 && errno != ENOSYS)
        return errno == EINVAL || errno == ENOENT || errno == ESRCH ? ERROR_INVALID_PROCID
                                                                    : ApiretFromErrno(errno);
    pid_t group = 0;
    if (fd < 0 && host::ReadThreadGroup(target, group) && group != target)
        return ERROR_INVALID_PROCID;
    // The tree is read before the first signal: once the parent has gone, its children belong
    // to another parent and could no longer be found.
    std::vector<pid_t> tree;
    if (action == DKP_PROCESSTREE)
        tree = DescendantsOf(target);
    APIRET rc = fd >= 0 ? SignalError(host::SignalProcessFd(fd, SIGTERM)) : KillOne(target);
    if (fd >= 0)
        close(fd);
    if (rc != NO_ERROR)
        return rc;
    for (pid_t p : tree)
        KillOne(p); // one that ended meanwhile is no failure of the kill
    return NO_ERROR;
}

APIRET DosSetPriority(uint32_t scope, uint32_t priorityClass, int32_t delta, uint64_t id) {
    if (priorityClass > PRTYC_FOREGROUNDSERVER)
        return ERROR_INVALID_PCLASS;
    if (delta < -31 || delta > 31)
        return ERROR_INVALID_PDELTA;
    std::vector<pid_t> threads;
    APIRET missing = ERROR_INVALID_PROCID;
    switch (scope) {
    case PRTYS_THREAD:
        missing = ERROR_INVALID_THREADID;
        if (id == 0)
            threads.push_back(CallingThread());
        else if (ThreadOfThisProcess(id))
            threads.push_back(static_cast<pid_t>(id));
        else
            return ERROR_INVALID_THREADID;
        break;
    case PRTYS_PROCESS:
    case PRTYS_PROCESSTREE: {
        uint64_t pid = id == 0 ? static_cast<uint64_t>(getpid()) : id;
        if (!CanBePid(pid))
            return ERROR_INVALID_PROCID;
        threads = host::ThreadIds(static_cast<pid_t>(pid));
        if (threads.empty())
            return ERROR_INVALID_PROCID;
        if (scope == PRTYS_PROCESSTREE)
            for (pid_t child : DescendantsOf(static_cast<pid_t>(pid)))
                for (pid_t t : host::ThreadIds(child))
                    threads.push_back(t);
        break;
    }
    default:
        return ERROR_INVALID_SCOPE;
    }
    APIRET first = NO_ERROR;
    for (size_t i = 0; i < threads.size(); ++i) {
        APIRET rc = SetThreadClass(threads[i], priorityClass, delta, missing);
        // Threads that end while the list is walked are no failure; the first thread is the
        // one the caller named.
        if (rc != NO_ERROR && first == NO_ERROR && (i == 0 || rc != missing))
            first = rc;
    }
    return first;
}
