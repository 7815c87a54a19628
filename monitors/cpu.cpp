// SPDX-License-Identifier: MIT
#include "monitors/cpu.h"

#include <cmath>

#include "core/appstate.h"
#include "monitors/cpu_sampler.h"
#include "monitors/figures.h"

// Turns the sampler's idle count into a load percentage, a mean and an optional bar graph. Each
// update has the sampler refresh AppState.CpuIdleCount first, then measures it against
// CpuCalibration and puts the rounded load into a ring of samples. The running sum kept beside the
// ring gives the mean without adding up the slots.
uint16_t CpuHistory[CpuHistoryLength];
uint16_t CpuHistoryNext;
uint16_t CpuHistorySum;

void ResetCpuHistory() {
    for (uint16_t& slot : CpuHistory)
        slot = 0;
    CpuHistoryNext = 0;
    CpuHistorySum = 0;
}

void BuildBarGraph(char* buffer, double value) {
    for (int i = 0; i < 11; ++i)
        buffer[i] = '\xB1';
    if (value > 0.0) {
        // A value of 35 fills trunc(3.5) + 1 = 4 cells; 100 fills all 11.
        double cells = std::trunc(value / 10.0) + 1.0;
        int full = cells >= 11.0 ? 11 : static_cast<int>(cells);
        for (int i = 0; i < full; ++i)
            buffer[i] = '\xDB';
    }
    buffer[11] = ' ';
    buffer[12] = 0;
}

double CpuRoundedLoad(double raw) {
    if (raw < 1.0)
        return 0.0;
    if (raw > 100.0)
        return 100.0;
    // 42.6 becomes 43.6, which the caller's cast cuts to 43; 42.4 stays and is cut to 42.
    return raw + (raw - std::trunc(raw) >= 0.5 ? 1.0 : 0.0);
}

void UpdateCpuMonitor() {
    if (!MonitorIsOn(MonCpu))
        return;
    SampleCpuIdle();
    const double calibration = AppState.CpuCalibration;
    const double idle = AppState.CpuIdleCount.load(std::memory_order_relaxed);
    // No calibration means nothing was measured: read as full load, like a counter that
    // never ran.
    const double raw = calibration > 0.0 ? 100.0 * (calibration - idle) / calibration : 100.0;

    const double value = CpuRoundedLoad(raw);
    const auto sample = static_cast<uint16_t>(value);

    // The old sample must leave the sum before its slot is overwritten, or sum and slots would
    // drift apart. Samples reach 100 at most, so the sum stays within 6000.
    CpuHistorySum = static_cast<uint16_t>(CpuHistorySum - CpuHistory[CpuHistoryNext]);
    CpuHistory[CpuHistoryNext] = sample;
    CpuHistorySum = static_cast<uint16_t>(CpuHistorySum + sample);
    CpuHistoryNext = static_cast<uint16_t>((CpuHistoryNext + 1) % CpuHistoryLength);
    // Divides by the full length even while slots are still zero: 30 samples of 50 after a reset
    // give 1500 / 60 = 25.
    const auto mean = static_cast<uint16_t>(CpuHistorySum / CpuHistoryLength);

    char bar[BarGraphSize] = "";
    const char* label = "CPU: ";
    if (AppState.Settings.CpuGraph) {
        label = "";
        BuildBarGraph(bar, value);
    }
    FormatText(monitors::Cpu.text, sizeof monitors::Cpu.text, "%s%s%2hu%% %2hu%%", label, bar,
               sample, mean);
    Figures.cpu = true;
    Figures.cpuBusyPercent = sample;
    Figures.cpuBusyMinutePercent = mean;
}

Monitor monitors::Cpu{
    .key = "cpu",
    .switches = {{MonCpu, "CPU Monitor", true}},
    .logWidth = 28,
    .refresh = MonitorRefresh::Second,
    .update = UpdateCpuMonitor,
};
