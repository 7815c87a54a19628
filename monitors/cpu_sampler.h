// SPDX-License-Identifier: MIT
// The CPU sampler: the kernel's idle time of all processors (/proc/stat), read in the
// one-second tick itself, turned into the busy share of the whole machine since the last
// reading. No thread: nothing runs between the ticks.
#pragma once
#include <chrono>
#include <optional>

#include "monitors/reading.h"
#include "platform/sysinfo.h"

// The busy share, 0 to 1, between two readings of the counts; 0 when no tick passed (nothing
// ran) or the counts went back.
double BusyShareBetween(const CpuTimes& before, const CpuTimes& after);

class CpuSampler {
  public:
    // Takes the first reading; the share starts as the busy share since the system started,
    // so that the first figure shown is a measured one.
    void Start(const MonitorContext& context);
    // The share for the time since the last reading; nothing before Start. A reading less than
    // a quarter second after the last one (a refresh of all monitors right after a tick) keeps
    // the last share: too few clock ticks lie between them to say anything. An unreadable
    // file keeps it too.
    void Sample(const MonitorContext& context);
    // Stops the readings; the share stays.
    void Stop();
    // The last share measured; none before one was.
    std::optional<double> Busy() const { return busy_; }

  private:
    CpuTimes previous_;
    std::chrono::steady_clock::time_point previousAt_;
    bool havePrevious_ = false;
    bool started_ = false;
    std::optional<double> busy_;
};
