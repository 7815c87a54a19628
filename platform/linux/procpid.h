// SPDX-License-Identifier: MIT
// The /proc facts of single processes and of this program: a process's state, parent and
// flags, its thread group, its threads, the pid range, this program's own path.
//
// A process hidden from this user (hidepid) or gone reads as absent: false, empty, 0.
#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace host {

// The fields of /proc/PID/stat a caller asks for. The command name before them is in
// parentheses and may itself hold blanks and parentheses, so they are read after its last ')'.
struct PidStat {
    char state = 0;          // 'R', 'S', 'Z', ...
    pid_t parent = 0;        // 0 for the first process and for kernel threads' root
    unsigned long flags = 0; // the kernel's PF_* bits (PF_KTHREAD: a kernel thread)
};
// False when the file cannot be read or holds no such fields.
bool ReadPidStat(pid_t pid, PidStat& out);

// The thread group (the process) a thread id belongs to, from /proc/PID/status; false when
// unreadable.
bool ReadThreadGroup(pid_t tid, pid_t& group);

// The processes /proc lists, in its order.
std::vector<pid_t> ProcessIds();
// The threads of a process (/proc/PID/task); empty when it cannot be read.
std::vector<pid_t> ThreadIds(pid_t pid);
// A thread of this process (/proc/self/task/TID exists).
bool IsOwnThread(pid_t tid);

// A descriptor that holds on to the process pid, so that a signal through it cannot reach a
// newcomer given the same id (pidfd_open). -1 and errno: EINVAL (ENOENT on newer kernels) for a
// thread that is not its process's first one, ESRCH for no such id, ENOSYS on a kernel without it.
int OpenProcessFd(pid_t pid);
// The signal to the process behind such a descriptor; 0, or -1 and errno.
int SignalProcessFd(int fd, int sig);

// /proc/sys/kernel/pid_max: every pid is below it. 0 when unreadable.
uint64_t PidMax();

// The running program's file (/proc/self/exe); "" when it cannot be read.
std::string OwnProgramPath();

} // namespace host
