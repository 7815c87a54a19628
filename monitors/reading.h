// SPDX-License-Identifier: MIT
// What a monitor reads from (its context) and what it answers (its reading: the text of its
// field and the numbers behind it). The composition and the log read the text, the metrics
// export the numbers, of the same reading.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "core/appstate.h"

// The most fields one row holds (the three drives).
constexpr int MonitorFieldsMax = 3;

// The clock of one pass, the kernel's files a monitor reads and which of its fields are asked
// for: given, so that a test hands a monitor its own time and its own /proc, and the metrics
// export asks for the fields the line leaves off without touching the settings.
struct MonitorContext {
    std::chrono::steady_clock::time_point now;
    int procRoot = -1;              // a descriptor of the /proc folder to read; -1: the live one
    bool on[MonitorFieldsMax] = {}; // the row's switches as this reading takes them
};

// Now, and the live /proc; no switch on.
MonitorContext LiveMonitorContext();

// What a number of a reading counts.
enum class FigureKind : uint8_t {
    CpuBusyPercent,       // the last second, whole percent
    CpuBusyMinutePercent, // the mean of the last minute's seconds, whole percent
    MemoryFreeBytes,
    SwapUsedBytes,
    BatteryPercent,
    Processes,
    Threads,
    LockKey,        // name "caps", "num" or "scroll"; 1 while on
    PrintJobs,      // name: the spooler's queue (UTF-8)
    IpcMessages,    // name: the queue as configured ("\QUEUES\NAME")
    DriveFreeBytes, // name: the drive letter
};

struct Figure {
    FigureKind kind{};
    uint64_t value = 0;
    uint8_t field = 0; // which of the row's switches it belongs to (the drives, the queues)
    std::string name{};
};

// A monitor's answer. A number is there only when it was measured: a failed query leaves it
// out rather than give a 0.
struct Reading {
    TextSlot text{};
    std::vector<Figure> figures;
    // The bar graph at the text's start, as its full cells (0 to 11); -1 for a text without
    // one. The cells in the text are drawn from the same number.
    int barCells = -1;
};
