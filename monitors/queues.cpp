// SPDX-License-Identifier: MIT
#include "monitors/queues.h"

#include "core/appstate.h"
#include "monitors/figures.h"
#include "platform/queues.h"

namespace {

// Builds the single text that serves both queue switches. UpdateQueueMonitors passes one local
// buffer through AppendQueue for each queue switched on, then copies the result into the monitor's
// slot. AppendQueue opens the named queue, reads its element count and closes it again, so no
// handle outlives a refresh. The same count, name and outcome go into Figures.ipc.
void AppendQueue(char* text, const char* tag, const std::string& name, const char* lead,
                 const char* trail, IpcQueueFigure& figure) {
    HQUEUE queue = 0;
    uint32_t count = 0;
    APIRET rc = DosOpenQueue(nullptr, &queue, name);
    if (rc == 0) {
        rc = DosQueryQueue(queue, &count);
        // Closed even when the query failed; the close's own code is dropped, so rc still tells
        // whether the count can be shown.
        DosCloseQueue(queue);
    }
    figure.valid = rc == 0;
    figure.name = name;
    figure.messages = count;
    if (rc == 0)
        AppendText(text, SlotSize, "%s:%s%u%s", tag, lead, count, trail);
    else
        AppendText(text, SlotSize, "%s:%s?%s", tag, lead, trail);
}

} // namespace

void UpdateQueueMonitors() {
    const bool one = MonitorIsOn(MonQueue1);
    const bool two = MonitorIsOn(MonQueue2);
    char text[SlotSize] = "";
    if (one)
        AppendQueue(text, "q1", SettingText(AppState.Settings.Queue1Name), two ? "" : " ",
                    two ? " " : "", Figures.ipc[0]);
    if (two)
        AppendQueue(text, "q2", SettingText(AppState.Settings.Queue2Name), one ? "" : " ", "",
                    Figures.ipc[1]);
    CopyText(monitors::Queues.text, SlotSize, text);
}

Monitor monitors::Queues{
    .key = "queues",
    .switches = {{MonQueue1, "Queue1 Monitor", false}, {MonQueue2, "Queue2 Monitor", false}},
    .logWidth = 15,
    .refresh = MonitorRefresh::Period,
    .period = [] { return AppState.Settings.QueueRefresh; },
    .periodKeptOnFullRefresh = true,
    .update = UpdateQueueMonitors,
};
