// SPDX-License-Identifier: MIT
#include "monitors/cpu_sampler.h"

#include <chrono>

#include "core/appstate.h"

uint32_t IdleCountBetween(const CpuTimes& before, const CpuTimes& after) {
    if (after.total <= before.total || after.idle < before.idle)
        return CpuSampleScale;
    const uint64_t total = after.total - before.total;
    const uint64_t idle = after.idle - before.idle;
    if (idle >= total)
        return CpuSampleScale;
    return static_cast<uint32_t>((idle * CpuSampleScale + total / 2) / total);
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto MinInterval = std::chrono::milliseconds(250);

// Touched by the main thread only.
CpuTimes g_previous;
Clock::time_point g_previousAt;
bool g_havePrevious = false;
bool g_started = false;

} // namespace

void StartCpuSampler() {
    AppState.CpuCalibration = CpuSampleScale;
    g_started = true;
    g_havePrevious = ReadCpuTimes(g_previous);
    g_previousAt = Clock::now();
    if (g_havePrevious)
        AppState.CpuIdleCount.store(IdleCountBetween(CpuTimes{}, g_previous),
                                    std::memory_order_relaxed);
}

void SampleCpuIdle() {
    if (!g_started)
        return;
    const Clock::time_point now = Clock::now();
    if (g_havePrevious && now - g_previousAt < MinInterval)
        return;
    CpuTimes times;
    if (!ReadCpuTimes(times))
        return; // keep the last figure; try again next second
    if (g_havePrevious)
        AppState.CpuIdleCount.store(IdleCountBetween(g_previous, times), std::memory_order_relaxed);
    g_previous = times;
    g_previousAt = now;
    g_havePrevious = true;
}

void StopCpuSampler() {
    g_started = false;
    g_havePrevious = false;
}
