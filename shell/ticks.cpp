// SPDX-License-Identifier: MIT
#include "shell/ticks.h"

#include "shell/resource.h"

namespace {
// A tick at most this late still falls on its second: the event loop's usual delay is a
// millisecond or two, and the wall clock drifts from the timer's by under a millisecond a
// second.
constexpr long OnTheSecondNs = 20'000'000;
} // namespace

uint32_t MsToNextSecond(const timespec& now) {
    uint32_t delay = SecondTimerMs - uint32_t(now.tv_nsec / 1000000);
    if (delay < SecondTimerMs / 10)
        delay += SecondTimerMs;
    return delay;
}

bool TickOnTheSecond(const timespec& now) {
    return now.tv_nsec >= 0 && now.tv_nsec < OnTheSecondNs;
}

bool MinuteWork::Due(time_t now) {
    const time_t minute = MinuteOf(now);
    if (minute == minute_)
        return false;
    minute_ = minute;
    return true;
}
