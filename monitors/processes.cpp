// SPDX-License-Identifier: MIT
#include "monitors/processes.h"

#include "core/appstate.h"
#include "platform/procstatus.h"

void UpdateProcessSummary() {
    if (!MonitorIsOn(MonProcess))
        return;
    // The counts alone: the same processes and threads a snapshot would list, without
    // building one (a refresh-all pass stays cheap on a busy machine).
    uint32_t processes = 0, threads = 0;
    Reading& out = monitors::Processes.reading;
    if (QueryProcessCounts(&processes, &threads) != 0) {
        out.text[0] = 0;
        out.figures.clear();
        return;
    }
    out.figures = {{.kind = FigureKind::Processes, .value = processes},
                   {.kind = FigureKind::Threads, .value = threads}};
    FormatText(out.text, SlotSize, "%lup %lut", static_cast<unsigned long>(processes),
               static_cast<unsigned long>(threads));
}

Monitor monitors::Processes{
    .key = "processes",
    .switches = {{MonProcess, "Process Summary", true}},
    .logWidth = 10,
    .refresh = MonitorRefresh::Period,
    .period = [] { return AppState.Settings.ProcessRefresh; },
    .update = UpdateProcessSummary,
    .figures = true,
};
