// SPDX-License-Identifier: MIT
#include "monitors/spool.h"

#include <cstring>
#include <vector>

#include "services/spool_worker.h"

// Counts of 2, 0 and 5 give "Spl: 2/0/5", or "Spl: 7" with total.
void FormatSpoolText(char* out, size_t size, const uint16_t* jobs, size_t count, bool total) {
    char all[512] = "Spl: ";
    if (count == 0) {
        AppendText(all, sizeof all, "?");
    } else if (total) {
        uint32_t sum = 0;
        for (size_t i = 0; i < count; ++i)
            sum += jobs[i];
        AppendText(all, sizeof all, "%u", sum);
    } else {
        for (size_t i = 0; i < count; ++i)
            AppendText(all, sizeof all, i ? "/%hu" : "%hu", jobs[i]);
        // Too many queues for the text: keep whole counts and end in "/+" for the rest.
        if (size >= 8 && std::strlen(all) > size - 1) {
            // Starting at size - 3 leaves room for "+" and the terminator after the slash. With
            // size 16, "Spl: 10/20/30/40" is one character too long: cut starts at 13, already a
            // slash, and the text becomes "Spl: 10/20/30/+". The bound of 5 keeps the search out
            // of the label.
            size_t cut = size - 3;
            while (cut > 5 && all[cut] != '/')
                --cut;
            all[cut + 1] = '+';
            all[cut + 2] = 0;
        }
    }
    CopyText(out, size, all);
}

namespace {

void ShowSnapshot(bool on, Reading& out) {
    if (!on)
        return;
    std::shared_ptr<const SpoolSnapshot> s = LatestSpoolSnapshot();
    const bool answered = s->taken && s->watched == WatchedSpoolComputer() && s->watchedRc == 0;
    static const std::vector<uint16_t> none;
    const std::vector<uint16_t>& jobs = answered ? s->jobs : none;
    out.figures.clear();
    for (size_t i = 0; i < jobs.size(); ++i)
        out.figures.push_back({.kind = FigureKind::PrintJobs,
                               .value = jobs[i],
                               .name = i < s->jobQueues.size() ? s->jobQueues[i] : ""});
    FormatSpoolText(out.text, sizeof out.text, jobs.data(), jobs.size(),
                    AppState.Settings.TotalAllQueues != 0);
}

} // namespace

void ShowSpoolSnapshot() {
    ShowSnapshot(MonitorIsOn(MonSpool), monitors::Spool.reading);
}

void ReadSpool(const MonitorContext& context, Reading& out) {
    const bool on = context.on[0];
    const std::string watched = on ? WatchedSpoolComputer() : "";
    if (SpoolWorkerRunning()) {
        WatchSpool(watched, AppState.Settings.SpoolRefresh);
    } else if (on) {
        PublishSpoolSnapshot(TakeSpoolSnapshot(watched));
    }
    ShowSnapshot(on, out);
}

Monitor monitors::Spool{
    .key = "spool",
    .switches = {{MonSpool, "Spool Monitor", true}},
    .logWidth = 16,
    .refresh = MonitorRefresh::Period,
    .period = [] { return AppState.Settings.SpoolRefresh; },
    .read = ReadSpool,
    .figures = true,
};
