// SPDX-License-Identifier: MIT
// The CPU Monitor: the load of the last second and its mean over the last minute.
#pragma once
#include <cstdint>

#include "monitors/cpu_sampler.h"
#include "monitors/monitor.h"
#include "monitors/reading.h"

constexpr int CpuHistoryLength = 60;
constexpr unsigned BarGraphSize = 13; // 11 cells, a blank and the terminator

// Whole percentages of the last 60 samples, the slot to replace next and their running sum.
struct CpuHistory {
    uint16_t samples[CpuHistoryLength]{};
    uint16_t next = 0;
    uint16_t sum = 0;
    // Puts a sample in place of the oldest; returns the mean of the 60 slots (those not yet
    // filled count as 0, so the mean climbs over the first minute).
    uint16_t Add(uint16_t sample);
};

// What the CPU Monitor keeps between its readings.
struct CpuState {
    CpuSampler sampler;
    CpuHistory history;
};

// 11 cells of 0xB1, the first trunc(value / 10) + 1 of them 0xDB when value is above 0, then
// a blank; returns the count of full cells. value is a percentage, 0 to 100.
int BuildBarGraph(char* buffer, double value);

// The load shown for a raw percentage: 0 below 1, 100 above 100, else rounded half up (the
// fraction is kept: the bar graph is drawn from it).
double CpuRoundedLoad(double raw);

// Samples the processors' busy percentage from the context, adds it to the history and answers
// the text ("CPU: 7%  3%", or the bar graph in place of the label) and both percentages. No
// figure measured yet reads as full load, like a counter that never ran.
void ReadCpu(const MonitorContext& context, CpuState& state, bool graph, Reading& out);

// The CPU Monitor row's sampler: its first reading at the start, none after the end.
void StartCpuSampler();
void StopCpuSampler();

// The CPU Monitor field.
namespace monitors {
extern Monitor Cpu;
} // namespace monitors
