// SPDX-License-Identifier: MIT
#include "monitors/queues.h"

#include "core/appstate.h"
#include "platform/queues.h"

namespace {

// A queue found absent stays absent until the queue file system changes: while it is watched,
// an absent queue is not opened again at every refresh.
struct AbsentQueue {
    std::string name; // the name last found absent; "" when it was found
    APIRET rc = 0;
};
QueueDirectoryWatch g_watch;
AbsentQueue g_absent[2];

APIRET CountQueue(const std::string& name, bool unchanged, AbsentQueue& absent, uint32_t& count) {
    count = 0;
    if (unchanged && !absent.name.empty() && absent.name == name)
        return absent.rc;
    HQUEUE queue = 0;
    APIRET rc = DosOpenQueue(nullptr, &queue, name);
    if (rc == 0) {
        rc = DosQueryQueue(queue, &count);
        DosCloseQueue(queue);
    }
    // Only a name the file system does not hold (or does not let us open) waits for a change;
    // any other failure is tried again at the next refresh.
    const bool waits = rc == ERROR_QUE_NAME_NOT_EXIST || rc == ERROR_ACCESS_DENIED;
    absent.name = waits ? name : std::string();
    absent.rc = rc;
    return rc;
}

void AppendQueue(char* text, const char* tag, const std::string& name, const char* lead,
                 const char* trail, bool unchanged, AbsentQueue& absent, uint8_t field,
                 std::vector<Figure>& figures) {
    uint32_t count = 0;
    const APIRET rc = CountQueue(name, unchanged, absent, count);
    if (rc == 0)
        figures.push_back(
            {.kind = FigureKind::IpcMessages, .value = count, .field = field, .name = name});
    if (rc == 0)
        AppendText(text, SlotSize, "%s:%s%u%s", tag, lead, count, trail);
    else
        AppendText(text, SlotSize, "%s:%s?%s", tag, lead, trail);
}

void ReadQueues(const MonitorContext& context, Reading& out) {
    const bool one = context.on[0];
    const bool two = context.on[1];
    char text[SlotSize] = "";
    std::vector<Figure> figures;
    // One look at the watch for both queues; without a watch it always says changed.
    const bool unchanged = (one || two) && !g_watch.Changed();
    if (one)
        AppendQueue(text, "q1", SettingText(AppState.Settings.Queue1Name), two ? "" : " ",
                    two ? " " : "", unchanged, g_absent[0], 0, figures);
    if (two)
        AppendQueue(text, "q2", SettingText(AppState.Settings.Queue2Name), one ? "" : " ", "",
                    unchanged, g_absent[1], 1, figures);
    CopyText(out.text, SlotSize, text);
    out.figures = std::move(figures);
}

} // namespace

Monitor monitors::Queues{
    .key = "queues",
    .switches = {{MonQueue1, "Queue1 Monitor", false}, {MonQueue2, "Queue2 Monitor", false}},
    .logWidth = 15,
    .refresh = MonitorRefresh::Period,
    .period = [] { return AppState.Settings.QueueRefresh; },
    .periodKeptOnFullRefresh = true,
    .read = ReadQueues,
    .figures = true,
};
