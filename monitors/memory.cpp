// SPDX-License-Identifier: MIT
#include "monitors/memory.h"

#include "core/appstate.h"
#include "monitors/cpu.h"
#include "monitors/theseus.h"
#include "platform/sysinfo.h"

namespace {
uint64_t g_physicalMemory = 0;
} // namespace

uint64_t PhysicalMemory() {
    if (g_physicalMemory == 0)
        QuerySysInfo64(QSV_TOTPHYSMEM, g_physicalMemory);
    return g_physicalMemory;
}

int FormatRamText(char* out, size_t size, int64_t freeBytes, uint64_t physical, bool graph,
                  bool theseus) {
    uint64_t free = freeBytes < 0 ? 0 : static_cast<uint64_t>(freeBytes);
    if (free > physical)
        free = physical;
    const double percent =
        physical ? static_cast<double>(free) / static_cast<double>(physical) * 100.0 : 0.0;
    char bar[BarGraphSize] = "";
    const char* label = theseus ? "TRam: " : "Ram: ";
    int cells = -1;
    if (graph) {
        label = "";
        cells = BuildBarGraph(bar, percent);
    }
    const auto whole = static_cast<unsigned short>(percent);
    if (free >= 8388608u)
        FormatText(out, size, "%s%s%.1fm %2hu%%", label, bar, static_cast<double>(free) / 1048576.0,
                   whole);
    else
        FormatText(out, size, "%s%s%lukf %2hu%%", label, bar,
                   static_cast<unsigned long>(free / 1024u), whole);
    return cells;
}

namespace {

void ReadRam(const MonitorContext& context, Reading& out) {
    if (!context.on[0])
        return;
    const uint64_t physical = PhysicalMemory();
    int64_t free = 0;
    uint64_t theseusFree = 0;
    // The label says where the figure came from: a Theseus/2 that failed gives the system's.
    const bool fromTheseus = AppState.Settings.TheseusRam && TheseusFreeMemory(theseusFree) == 0;
    if (fromTheseus) {
        free = static_cast<int64_t>(theseusFree);
    } else {
        // OS/2 counts the room its swap file may still grow into (its drive's free space
        // beyond SwapMinFree) as available memory, and the monitor takes that room off
        // again. Linux swap space does not grow, and QSV_TOTAVAILMEM (the memory the kernel
        // can still hand out) holds no such room: there is nothing to take off.
        uint64_t available = 0;
        QuerySysInfo64(QSV_TOTAVAILMEM, available);
        free = static_cast<int64_t>(available);
    }
    out.barCells = FormatRamText(out.text, SlotSize, free, physical,
                                 AppState.Settings.RamGraph != 0, fromTheseus);
    out.figures = {{.kind = FigureKind::MemoryFreeBytes, .value = free > 0 ? uint64_t(free) : 0}};
}

} // namespace

Monitor monitors::Ram{
    .key = "ram",
    .switches = {{MonFreeRam, "Free RAM Monitor", true}},
    .logWidth = 28,
    .refresh = MonitorRefresh::Period,
    .period = [] { return AppState.Settings.RamRefresh; },
    .read = ReadRam,
    .figures = true,
};
