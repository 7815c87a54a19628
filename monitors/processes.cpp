#include "monitors/processes.h"

#include <memory>

#include "platform/procstatus.h"
#include "shell/appstate.h"

namespace {
// Kept between calls so a refresh reuses the storage; released after a failure.
std::unique_ptr<ProcStatusBlock> g_processBuffer;
} // namespace

void UpdateProcessSummary() {
    if (!MonitorIsOn(MonProcess))
        return;
    if (!g_processBuffer)
        g_processBuffer = std::make_unique<ProcStatusBlock>();
    // Counts only: the fast snapshot without per-thread detail, modules or IPC.
    if (DosQProcStatus(*g_processBuffer, QS_PROCESS) != 0) {
        g_processBuffer.reset();
        AppState.ProcessText[0] = 0;
        return;
    }
    unsigned long processes = 0, threads = 0;
    for (const QsProcess* p = QsFirstProcess(*g_processBuffer); p;
         p = QsNextProcess(*g_processBuffer, p)) {
        ++processes;
        threads += p->threadCount;
    }
    FormatText(AppState.ProcessText, SlotSize, "%lup %lut", processes, threads);
}
