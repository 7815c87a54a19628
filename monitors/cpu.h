// SPDX-License-Identifier: MIT
// The CPU Monitor: the load of the last second and its mean over the last minute.
#pragma once
#include <cstdint>

#include "monitors/monitor.h"

constexpr int CpuHistoryLength = 60;
constexpr unsigned BarGraphSize = 13; // 11 cells, a blank and the terminator

// Whole percentages of the last 60 samples, the slot to replace next and their running sum.
// Touched by the main thread only; zero at start.
extern uint16_t CpuHistory[CpuHistoryLength];
extern uint16_t CpuHistoryNext;
extern uint16_t CpuHistorySum;
void ResetCpuHistory();

// 11 cells of 0xB1, the first trunc(value / 10) + 1 of them 0xDB when value is above 0,
// then a blank. value is a percentage, 0 to 100.
void BuildBarGraph(char* buffer, double value);

// The load shown for a raw percentage: 0 below 1, 100 above 100, else rounded half up (the
// fraction is kept: the bar graph is drawn from it).
double CpuRoundedLoad(double raw);

// Reads the processors' idle time (SampleCpuIdle), then one sample from CpuCalibration and
// CpuIdleCount into the history and Cpu.text.
void UpdateCpuMonitor();

// The CPU Monitor field.
namespace monitors {
extern Monitor Cpu;
} // namespace monitors
