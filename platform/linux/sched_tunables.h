// SPDX-License-Identifier: MIT
// The scheduler's time tunables. Kernels since 6.6 keep them under debugfs (when mounted),
// older ones under /proc/sys/kernel; the first readable place is the answer.
#pragma once
#include <cstdint>

namespace host {

// The period in which every runnable task runs once, in ns; 0 when unreadable.
uint64_t SchedLatencyNs();
// The shortest slice a task is given, in ns; 0 when unreadable.
uint64_t SchedMinSliceNs();
// The round-robin time slice of real-time tasks, in ms; -1 when unreadable.
int64_t RrTimesliceMs();

} // namespace host
