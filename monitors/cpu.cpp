// SPDX-License-Identifier: MIT
#include "monitors/cpu.h"

#include <cmath>

#include "core/appstate.h"

namespace {
CpuState RowState; // the CPU Monitor row's own; touched by the main thread only

int BarGraphCells(double value) {
    if (!(value > 0.0))
        return 0;
    const double cells = std::trunc(value / 10.0) + 1.0;
    return cells >= 11.0 ? 11 : static_cast<int>(cells);
}
} // namespace

uint16_t CpuHistory::Add(uint16_t sample) {
    sum = static_cast<uint16_t>(sum - samples[next]);
    samples[next] = sample;
    sum = static_cast<uint16_t>(sum + sample);
    next = static_cast<uint16_t>((next + 1) % CpuHistoryLength);
    return static_cast<uint16_t>(sum / CpuHistoryLength);
}

int BuildBarGraph(char* buffer, double value) {
    const int full = BarGraphCells(value);
    for (int i = 0; i < 11; ++i)
        buffer[i] = i < full ? '\xDB' : '\xB1';
    buffer[11] = ' ';
    buffer[12] = 0;
    return full;
}

double CpuRoundedLoad(double raw) {
    if (raw < 1.0)
        return 0.0;
    if (raw > 100.0)
        return 100.0;
    // 42.6 becomes 43.6, which the caller's cast cuts to 43; 42.4 stays and is cut to 42.
    return raw + (raw - std::trunc(raw) >= 0.5 ? 1.0 : 0.0);
}

void ReadCpu(const MonitorContext& context, CpuState& state, bool graph, Reading& out) {
    state.sampler.Sample(context);
    const std::optional<double> busy = state.sampler.Busy();
    const double value = CpuRoundedLoad(busy ? *busy : 100.0);
    const auto sample = static_cast<uint16_t>(value);
    const uint16_t mean = state.history.Add(sample);

    char bar[BarGraphSize] = "";
    const char* label = "CPU: ";
    out.barCells = -1;
    if (graph) {
        label = "";
        out.barCells = BuildBarGraph(bar, value);
    }
    FormatText(out.text, sizeof out.text, "%s%s%2hu%% %2hu%%", label, bar, sample, mean);
    out.figures = {{.kind = FigureKind::CpuBusyPercent, .value = sample},
                   {.kind = FigureKind::CpuBusyMinutePercent, .value = mean}};
}

void StartCpuSampler() {
    RowState.sampler.Start(LiveMonitorContext());
}

void StopCpuSampler() {
    RowState.sampler.Stop();
}

Monitor monitors::Cpu{
    .key = "cpu",
    .switches = {{MonCpu, "CPU Monitor", true}},
    .logWidth = 28,
    .refresh = MonitorRefresh::Second,
    .read =
        [](const MonitorContext& context, Reading& out) {
            if (context.on[0])
                ReadCpu(context, RowState, AppState.Settings.CpuGraph != 0, out);
        },
    .reset = [] { RowState = CpuState{}; },
    .figures = true,
};
