// SPDX-License-Identifier: MIT
#include "platform/linux/sched_tunables.h"

#include <initializer_list>

#include "platform/linux/sysread.h"

namespace host {

namespace {

// The first readable scheduler tunable of a list, in ns; 0 when none is readable.
uint64_t SchedNs(std::initializer_list<const char*> paths) {
    for (const char* p : paths) {
        int64_t v = ReadFileInt(p, -1);
        if (v > 0)
            return static_cast<uint64_t>(v);
    }
    return 0;
}

} // namespace

uint64_t SchedLatencyNs() {
    return SchedNs({"/sys/kernel/debug/sched/latency_ns", "/proc/sys/kernel/sched_latency_ns"});
}

uint64_t SchedMinSliceNs() {
    return SchedNs({"/sys/kernel/debug/sched/base_slice_ns",
                    "/sys/kernel/debug/sched/min_granularity_ns",
                    "/proc/sys/kernel/sched_min_granularity_ns"});
}

int64_t RrTimesliceMs() {
    return ReadFileInt("/proc/sys/kernel/sched_rr_timeslice_ms", -1);
}

} // namespace host
