// SPDX-License-Identifier: MIT
#include "monitors/processes.h"

#include "core/appstate.h"
#include "platform/procstatus.h"

namespace {

// "42p 187t"; a failed count empties the text until a later call succeeds.
void ReadProcessSummary(const MonitorContext& context, Reading& out) {
    if (!context.on[0])
        return;
    // The counts alone: the same processes and threads a snapshot would list, without
    // building one (a refresh-all pass stays cheap on a busy machine).
    uint32_t processes = 0, threads = 0;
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

} // namespace

Monitor monitors::Processes{
    .key = "processes",
    .switches = {{MonProcess, "Process Summary", true}},
    .logWidth = 10,
    .refresh = MonitorRefresh::Period,
    .period = [] { return AppState.Settings.ProcessRefresh; },
    .read = ReadProcessSummary,
    .figures = true,
};
