// SPDX-License-Identifier: MIT
// The numbers behind the monitors' texts, kept by the same monitor pass that writes the texts
// (no call of their own), for the metrics export. Each group is valid once its monitor has
// run and succeeded; a monitor that fails makes its group invalid again.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PrintQueueFigure {
    std::string name; // the spooler's queue name (UTF-8)
    uint32_t jobs = 0;
};
struct IpcQueueFigure {
    bool valid = false;
    std::string name; // as configured ("\QUEUES\NAME")
    uint32_t messages = 0;
};
struct DriveFigure {
    bool valid = false;
    char letter = 0;
    uint64_t freeBytes = 0;
};

struct MonitorFigures {
    bool cpu = false;
    uint16_t cpuBusyPercent = 0;       // the last second
    uint16_t cpuBusyMinutePercent = 0; // the mean the line shows beside it
    bool memory = false;
    uint64_t memoryFreeBytes = 0;
    bool swap = false;
    uint64_t swapUsedBytes = 0;
    bool battery = false;
    uint16_t batteryPercent = 0;
    bool processes = false;
    uint32_t processCount = 0;
    uint32_t threadCount = 0;
    bool keys = false;
    bool capsLock = false, numLock = false, scrollLock = false;
    bool spool = false;
    std::vector<PrintQueueFigure> printQueues;
    IpcQueueFigure ipc[2];
    DriveFigure drives[3];
};

extern MonitorFigures Figures;
