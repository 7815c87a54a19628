// SPDX-License-Identifier: MIT
// The kernel's system-wide limits under /proc/sys/kernel, one reader each.
#pragma once
#include <cstdint>

namespace host {

// Pseudo terminals the kernel allows (pty/max); 0 when unreadable.
int64_t PtyMax();
// Threads the kernel allows in all (threads-max); 0 when unreadable.
int64_t ThreadsMax();
// The largest System V shared memory segment, in bytes (shmmax); 0 when unreadable.
int64_t ShmMax();

} // namespace host
