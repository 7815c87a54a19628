// SPDX-License-Identifier: MIT
// The open files of processes, as /proc/PID/fd shows them: which file each descriptor refers
// to and how it is open. Only the processes this user may look into are seen.
#pragma once
#include <sys/types.h>
#include <vector>

namespace host {

struct OpenFd {
    pid_t pid = 0;
    int fd = -1;
    dev_t dev = 0; // of the file the descriptor refers to
    ino_t ino = 0;
};

// Appends the descriptors of process pid; false when its list cannot be opened, errno telling
// why (ENOENT or ESRCH: gone; EACCES: not ours to read).
bool AppendProcessFds(pid_t pid, std::vector<OpenFd>& out);
// Whether this user may list the descriptors of pid; false with errno set otherwise.
bool CanListFds(pid_t pid);
// Whether descriptor fd of pid is open for writing: the owner write bit of its link's mode.
bool FdOpenForWriting(pid_t pid, int fd);

// Whether this process maps the file (its executable, a library), from /proc/self/maps: such a
// mapping keeps the file busy as an open descriptor would.
bool MapsFileHere(dev_t dev, ino_t ino);

} // namespace host
