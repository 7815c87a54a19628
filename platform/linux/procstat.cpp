// SPDX-License-Identifier: MIT
#include "platform/linux/procstat.h"

#include <mutex>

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

} // namespace host
