// SPDX-License-Identifier: MIT
#include "platform/linux/kernel_limits.h"

#include <algorithm>

#include "platform/linux/sysread.h"

namespace host {

int64_t PtyMax() {
    return std::max<int64_t>(0, ReadFileInt("/proc/sys/kernel/pty/max", 0));
}

int64_t ThreadsMax() {
    return std::max<int64_t>(0, ReadFileInt("/proc/sys/kernel/threads-max", 0));
}

int64_t ShmMax() {
    return std::max<int64_t>(0, ReadFileInt("/proc/sys/kernel/shmmax", 0));
}

} // namespace host
