// SPDX-License-Identifier: MIT
// The CPU sampler: the kernel's idle time of all processors (/proc/stat), read in the
// one-second tick itself, handed to the CPU Monitor as CpuIdleCount against a fixed
// CpuCalibration, so that the monitor's formula yields the real load of the whole machine
// since the last reading. No thread: nothing runs between the ticks.
#pragma once
#include <cstdint>

#include "platform/sysinfo.h"

// Counts of one full second with the processors idle: the unit of CpuIdleCount.
constexpr uint32_t CpuSampleScale = 1000000;

// CpuSampleScale x the idle share between two readings; a full second's count when no tick
// passed (nothing ran).
uint32_t IdleCountBetween(const CpuTimes& before, const CpuTimes& after);

// Sets CpuCalibration and takes the first reading; CpuIdleCount starts as the idle share since
// the system started, so that the first figure shown is a measured one.
void StartCpuSampler();
// CpuIdleCount for the time since the last reading; nothing before StartCpuSampler. A reading less
// than a quarter second after the last one (a refresh of all monitors right after a tick) keeps the
// last figure: too few clock ticks lie between them to say anything.
void SampleCpuIdle();
// Stops the readings; CpuIdleCount keeps its last value.
void StopCpuSampler();
