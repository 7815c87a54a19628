// SPDX-License-Identifier: MIT
#include "monitors/swap.h"

#include "core/appstate.h"
#include "monitors/theseus.h"
#include "platform/configsys.h"
#include "platform/fileinfo.h"

namespace {

// The swap space in use (and Theseus/2's free swap pages with TheseusSwap).
void ReadSwap(const MonitorContext& context, Reading& out) {
    if (!context.on[0])
        return;
    char* text = out.text;
    const bool theseus = AppState.Settings.TheseusSwap != 0;
    FormatText(text, SlotSize, "%s", theseus ? "T" : "");
    FileStatus status;
    out.figures.clear();
    if (QuerySwapFileInfo(AppState.SwapFilePath, FIL_STANDARD, status) == 0) {
        AppendText(text, SlotSize, "Swp: %llum",
                   static_cast<unsigned long long>(status.cbFile / 1048576u));
        out.figures.push_back({.kind = FigureKind::SwapUsedBytes, .value = status.cbFile});
    }
    if (theseus) {
        uint32_t first = 0, second = 0;
        if (TheseusAnalyzeSwap(first, second) == 0)
            AppendText(text, SlotSize, " %llukf", static_cast<unsigned long long>(second) * 4u);
    }
}

} // namespace

Monitor monitors::Swap{
    .key = "swap",
    .switches = {{MonSwap, "Swap Monitor", true}},
    .logWidth = 10,
    .refresh = MonitorRefresh::Period,
    .period = [] { return AppState.Settings.SwapRefresh; },
    .read = ReadSwap,
    .figures = true,
};
