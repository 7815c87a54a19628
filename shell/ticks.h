// SPDX-License-Identifier: MIT
// When the status line ticks: one timer on the wall clock's whole seconds, and the tick in
// which the clock's minute turned does the minute's work too, in the same wake-up.
#pragma once
#include <cstdint>
#include <ctime>

// Milliseconds from now to the next whole second. A boundary closer than a tenth of a second
// is skipped, so that a tick that came a little early does not tick twice.
uint32_t MsToNextSecond(const timespec& now);
// Whether a tick at now fell just after its whole second: a timer repeating every second
// from it stays on the seconds. A tick off them (the first, a late one, a clock that was set)
// aims at the next whole second again.
bool TickOnTheSecond(const timespec& now);

// The minute of the wall clock the minute's work last ran in.
class MinuteWork {
  public:
    explicit MinuteWork(time_t now) : minute_(MinuteOf(now)) {}
    // true at the first tick in another minute than the last one's (the clock set back or
    // forward included), and remembers that minute.
    bool Due(time_t now);

  private:
    static time_t MinuteOf(time_t t) { return t >= 0 ? t / 60 : (t - 59) / 60; }
    time_t minute_;
};
