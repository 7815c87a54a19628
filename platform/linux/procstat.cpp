// SPDX-License-Identifier: MIT
#include "platform/linux/procstat.h"

#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include "platform/linux/sysread.h"

namespace host {

namespace {
std::mutex gStatLock;
KeptFile gStat{"/proc/stat"};
} // namespace

long ReadStatHead(char* buf, size_t cap) {
    std::lock_guard<std::mutex> g(gStatLock);
    return ReadKept(gStat, buf, cap);
}

long ReadStatHeadAt(int procRoot, char* buf, size_t cap) {
    if (cap == 0)
        return -1;
    const int fd = openat(procRoot, "stat", O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    const ssize_t n = pread(fd, buf, cap - 1, 0);
    close(fd);
    if (n < 0)
        return -1;
    buf[n] = 0;
    return n;
}

} // namespace host
