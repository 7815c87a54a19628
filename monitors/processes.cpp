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
        AppState.ProcessText[0] = 0;
        return;
    }
    Figures.processCount = processes;
    Figures.threadCount = threads;
    FormatText(AppState.ProcessText, SlotSize, "%lup %lut", static_cast<unsigned long>(processes),
               static_cast<unsigned long>(threads));
}
