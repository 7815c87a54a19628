// The CPU sampler: once a second it takes the kernel's idle time of all processors
// (/proc/stat) and hands the CPU Monitor the idle share of that second as CpuIdleCount against
// a fixed CpuCalibration, so the monitor's formula yields the real load of the whole machine.
// It sleeps between samples and wakes at once when stopped.
#pragma once
#include <cstdint>
#include <string>

// Counts of one full second with the processors idle: the unit of CpuIdleCount.
constexpr uint32_t CpuSampleScale = 1000000;

// The aggregate line of /proc/stat, in clock ticks.
struct CpuTimes {
    uint64_t idle = 0;  // idle + iowait
    uint64_t total = 0; // every state except guest time (already inside user and nice)
};

// Parses the "cpu " line of a /proc/stat text; false when it is missing or malformed.
bool ParseCpuTimes(const char* statText, CpuTimes& out);
// Reads the file (default /proc/stat); false when it cannot be read or parsed.
bool ReadCpuTimes(CpuTimes& out, const char* path = "/proc/stat");
// CpuSampleScale x the idle share between two readings; a full second's count when no tick
// passed (nothing ran).
uint32_t IdleCountBetween(const CpuTimes& before, const CpuTimes& after);

// Sets CpuCalibration and starts the sampling thread (TidSampler); a second call does nothing.
// statPath is read once a second.
void StartCpuSampler(const std::string& statPath = "/proc/stat");
// Stops and joins the thread; CpuIdleCount keeps its last value.
void StopCpuSampler();
