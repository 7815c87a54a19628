// SPDX-License-Identifier: MIT
#include "monitors/cpu_sampler.h"

double BusyPercentBetween(const CpuTimes& before, const CpuTimes& after) {
    if (after.total <= before.total || after.idle < before.idle)
        return 0.0;
    const uint64_t total = after.total - before.total;
    const uint64_t idle = after.idle - before.idle;
    if (idle >= total)
        return 0.0;
    return 100.0 * static_cast<double>(total - idle) / static_cast<double>(total);
}

namespace {
constexpr auto MinInterval = std::chrono::milliseconds(250);
} // namespace

void CpuSampler::Start(const MonitorContext& context) {
    started_ = true;
    havePrevious_ = ReadCpuTimes(previous_, context.procRoot);
    previousAt_ = context.now;
    if (havePrevious_)
        busy_ = BusyPercentBetween(CpuTimes{}, previous_);
}

void CpuSampler::Sample(const MonitorContext& context) {
    if (!started_)
        return;
    if (havePrevious_ && context.now - previousAt_ < MinInterval)
        return;
    CpuTimes times;
    if (!ReadCpuTimes(times, context.procRoot))
        return; // keep the last figure; try again next second
    if (havePrevious_)
        busy_ = BusyPercentBetween(previous_, times);
    previous_ = times;
    previousAt_ = context.now;
    havePrevious_ = true;
}

void CpuSampler::Stop() {
    started_ = false;
    havePrevious_ = false;
}
