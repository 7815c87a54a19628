// SPDX-License-Identifier: MIT
#include "monitors/processes.h"

#include "core/appstate.h"
#include "monitors/figures.h"
#include "platform/procstatus.h"

void UpdateProcessSummary() {
    if (!MonitorIsOn(MonProcess))
        return;
    // The counts alone: the same processes and threads a snapshot would list, without
    // building one (a refresh-all pass stays cheap on a busy machine).
    uint32_t processes = 0, threads = 0;
    Figures.processes = QueryProcessCounts(&processes, &threads) == 0;
    if (!Figures.processes) {
        monitors::Processes.text[0] = 0;
        return;
    }
    Figures.processCount = processes;
    Figures.threadCount = threads;
    FormatText(monitors::Processes.text, SlotSize, "%lup %lut",
               static_cast<unsigned long>(processes), static_cast<unsigned long>(threads));
}

Monitor monitors::Processes{
    .key = "processes",
    .switches = {{MonProcess, "Process Summary", true}},
    .logWidth = 10,
    .refresh = MonitorRefresh::Period,
    .period = [] { return AppState.Settings.ProcessRefresh; },
    .update = UpdateProcessSummary,
};
