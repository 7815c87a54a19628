// SPDX-License-Identifier: MIT
// One field of the status line and the monitor that writes it: what the options dialog lists,
// when it runs, how wide its log column is, and the text it keeps. Each monitor's file defines
// its row; monitors/table.cpp puts the rows in line order, and the composition, the refresh,
// the options dialog and the log read them from there.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/appstate.h"
#include "monitors/reading.h"

// An entry of the options dialog's list: a stored switch of SettingsRecord::MonitorOn. A field
// may have several (the two queues, the three drives): it shows while any of them is on.
struct MonitorSwitch {
    int id = -1; // a MonitorId, its place in the stored MonitorOn; -1 for no switch
    const char* name = nullptr;
    bool onByDefault = false;
};

// When a monitor runs besides a full refresh: at every one-second tick, at the one-minute
// tick, or every `period` seconds as a setting says.
enum class MonitorRefresh { Second, Minute, Period };

struct Monitor {
    const char* key = nullptr; // names the row in tests and traces; unique
    MonitorSwitch switches[MonitorFieldsMax];
    int logWidth = 0; // the log column's width, the separator not counted
    MonitorRefresh refresh = MonitorRefresh::Second;
    int32_t (*period)() = nullptr;        // MonitorRefresh::Period: seconds between runs
    bool periodKeptOnFullRefresh = false; // a full refresh leaves the count of seconds
    void (*read)(const MonitorContext& context, Reading& out) = nullptr; // its routine
    bool (*available)() = nullptr; // besides a switch: its device answered (nullptr: always)
    void (*reset)() = nullptr;     // its own state back to the process start's
    bool figures = false;          // its reading has numbers (the metrics export runs it)

    // At run time.
    Reading reading{};
    // Its routine ran while shown and left the text empty (the system has no such thing), so
    // the composition does not call it again every second; its own refresh does.
    bool answeredEmpty = false;
    uint16_t ticks = 0; // seconds counted towards period
};

// The rows in line order.
std::span<Monitor* const> MonitorLine();

// Whether the field is on the line: a switch on, and available.
bool MonitorShown(const Monitor& m);
// The live context of a row: now, the live /proc, its switches as the settings have them.
MonitorContext MonitorContextFor(const Monitor& m);
// Runs the routine into the row's reading and remembers whether it answered with an empty text.
void RunMonitor(Monitor& m);
// The switch's name in the options dialog ("" for a place no row names), and its state in a
// fresh set of settings.
const char* MonitorSwitchName(int id);
bool MonitorSwitchOnByDefault(int id);
// Every row's reading, count, answer and own state back to their process-start values.
void ResetMonitors();
