// SPDX-License-Identifier: MIT
// The CPU sampler: the kernel's idle time of all processors (/proc/stat), read in the
// one-second tick itself, turned into the busy percentage of the whole machine since the last
// reading. No thread: nothing runs between the ticks.
#pragma once
#include <chrono>
#include <optional>

#include "monitors/reading.h"
#include "platform/sysinfo.h"

// The busy percentage, 0 to 100, between two readings of the counts (one division of the
// ticks, so a half is a half); 0 when no tick passed (nothing ran) or the counts went back.
double BusyPercentBetween(const CpuTimes& before, const CpuTimes& after);

class CpuSampler {
  public:
    // Takes the first reading; the figure starts as the busy percentage since the system started,
    // so that the first figure shown is a measured one.
    void Start(const MonitorContext& context);
    // The figure for the time since the last reading; nothing before Start. A reading less than
    // a quarter second after the last one (a refresh of all monitors right after a tick) keeps
    // the last figure: too few clock ticks lie between them to say anything. An unreadable
    // file keeps it too.
    void Sample(const MonitorContext& context);
    // Stops the readings; the figure stays.
    void Stop();
    // The last busy percentage measured; none before one was.
    std::optional<double> Busy() const { return busy_; }

  private:
    CpuTimes previous_;
    std::chrono::steady_clock::time_point previousAt_;
    bool havePrevious_ = false;
    bool started_ = false;
    std::optional<double> busy_;
};
