// SPDX-License-Identifier: MIT
#include "services/spool_queues.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "platform/codepage.h"
#include "platform/spooler.h"
#include "platform/spooler_sized.h"
#include "services/seams.h"
#include "services/spool_worker.h"

namespace {

// The pass's enumeration buffer, kept between passes: 4096 bytes at first, grown (never
// shrunk) when the queue list outgrows it. Only the pass's thread uses it.
thread_local SpoolBuffer t_queueBuffer;
constexpr uint32_t QueueBufferStart = 4096;

APIRET EnumQueues(const char* computer, uint32_t& count) {
    t_queueBuffer.Reserve(QueueBufferStart);
    return SizedEnumQueue(computer, t_queueBuffer, &count);
}

const PRQINFO6& QueueAt(uint32_t i) {
    return t_queueBuffer.As<PRQINFO6>()[i];
}

// The queue's port: the logical address of its (first) printer, empty when it has none.
std::string QueuePort(const PRQINFO6& queue) {
    std::string printer = queue.pszPrinters ? queue.pszPrinters : "";
    printer = printer.substr(0, printer.find(','));
    SpoolBuffer buffer;
    if (SizedQueryDevice(nullptr, printer.c_str(), buffer) != 0)
        return "";
    const PRDINFO3* device = buffer.As<PRDINFO3>();
    return device->pszLogAddr ? device->pszLogAddr : "";
}

// The ports of the first queues, asked again only when those queues change or after a minute:
// a device changes by an administrator's hand, queue counts every few seconds.
struct PortCache {
    std::vector<std::string> names, ports;
    std::chrono::steady_clock::time_point taken;
};
thread_local PortCache t_ports;
constexpr std::chrono::seconds PortsKeptFor{60};

void FillPorts(std::vector<SpoolQueueView>& local) {
    const size_t n = std::min(local.size(), QueueMenuEntries);
    std::vector<std::string> names;
    for (size_t i = 0; i < n; ++i)
        names.push_back(local[i].name + '\n' + local[i].description);
    const auto now = std::chrono::steady_clock::now();
    if (names != t_ports.names || now - t_ports.taken >= PortsKeptFor) {
        t_ports.ports.clear();
        for (size_t i = 0; i < n; ++i)
            t_ports.ports.push_back(QueuePort(QueueAt(i)));
        t_ports.names = std::move(names);
        t_ports.taken = now;
    }
    for (size_t i = 0; i < n; ++i)
        local[i].port = t_ports.ports[i];
}

std::mutex g_latestMutex;
std::shared_ptr<const SpoolSnapshot> g_latest = std::make_shared<SpoolSnapshot>();

} // namespace

SpoolSnapshot TakeSpoolSnapshot(const std::string& watched) {
    SpoolSnapshot s;
    s.taken = true;
    s.watched = watched;
    uint32_t count = 0;
    s.localRc = EnumQueues(nullptr, count);
    if (s.localRc == NO_ERROR) {
        for (uint32_t i = 0; i < count; ++i) {
            const PRQINFO6& q = QueueAt(i);
            SpoolQueueView v;
            v.name = q.pszName ? q.pszName : "";
            v.description = q.pszComment ? q.pszComment : "";
            if (watched.empty()) {
                s.jobs.push_back(q.cJobs);
                s.jobQueues.push_back(v.name);
            }
            s.local.push_back(std::move(v));
        }
        FillPorts(s.local); // the menus show no more entries than six: their ports only
    }
    if (watched.empty()) {
        s.watchedRc = s.localRc;
    } else {
        s.watchedRc = EnumQueues(watched.c_str(), count);
        if (s.watchedRc == NO_ERROR)
            for (uint32_t i = 0; i < count; ++i) {
                const PRQINFO6& q = QueueAt(i);
                s.jobs.push_back(q.cJobs);
                s.jobQueues.push_back(q.pszName ? q.pszName : "");
            }
    }
    return s;
}

std::shared_ptr<const SpoolSnapshot> LatestSpoolSnapshot() {
    std::lock_guard<std::mutex> lock(g_latestMutex);
    return g_latest;
}

void PublishSpoolSnapshot(SpoolSnapshot snapshot) {
    auto next = std::make_shared<const SpoolSnapshot>(std::move(snapshot));
    std::lock_guard<std::mutex> lock(g_latestMutex);
    g_latest = std::move(next);
}

bool SameSpoolField(const SpoolSnapshot& a, const SpoolSnapshot& b) {
    return a.taken == b.taken && a.watched == b.watched && a.watchedRc == b.watchedRc &&
           a.jobs == b.jobs && a.jobQueues == b.jobQueues;
}

std::string WatchedSpoolComputer() {
    const std::string configured = SettingText(AppState.Settings.SpoolComputer);
    if (configured.empty() || strcasecmp(configured.c_str(), "Local") == 0)
        return "";
    return configured;
}

APIRET FillQueueMenu(uint32_t itemId, uint32_t firstId, std::vector<QueueMenuEntry>& entries) {
    entries.clear();
    if (!SpoolWorkerRunning()) // no worker to ask: the pass is taken here
        PublishSpoolSnapshot(TakeSpoolSnapshot(LatestSpoolSnapshot()->watched));
    std::shared_ptr<const SpoolSnapshot> s = LatestSpoolSnapshot();
    if (!s->taken)
        return NERR_SpoolerNotLoaded;
    if (s->localRc != 0)
        return s->localRc;
    const bool queueCommand =
        itemId == IDM_PURGEQUEUE || itemId == IDM_RELEASEQUEUE || itemId == IDM_HOLDQUEUE;
    for (size_t i = 0; i < s->local.size() && i < QueueMenuEntries; ++i) {
        const SpoolQueueView& q = s->local[i];
        QueueMenuEntry entry;
        entry.id = firstId + static_cast<uint32_t>(i);
        entry.disabled = queueCommand && q.port.empty();
        // The server's texts, shown: control characters made visible.
        entry.label = (q.port.empty() ? std::string("LAN") : VisibleUtf8(q.port)) + ": " +
                      VisibleUtf8(q.description);
        entry.queueName = q.name;
        entry.port = q.port;
        entries.push_back(std::move(entry));
    }
    return 0;
}

APIRET ActOnQueue(GuiHandle window, const std::vector<QueueMenuEntry>& entries, uint32_t id,
                  uint32_t action) {
    for (const QueueMenuEntry& entry : entries) {
        if (entry.id != id)
            continue;
        const std::string name = entry.queueName;
        const char* what = action == IDM_PURGEQUEUE     ? "Purging"
                           : action == IDM_RELEASEQUEUE ? "Releasing"
                                                        : "Holding";
        APIRET result = 0;
        RunOnSpoolWorker(
            [name, action] {
                if (action == IDM_PURGEQUEUE)
                    return SplPurgeQueue(nullptr, name.c_str());
                if (action == IDM_RELEASEQUEUE)
                    return SplReleaseQueue(nullptr, name.c_str());
                return SplHoldQueue(nullptr, name.c_str());
            },
            [window, what, name, &result, running = SpoolWorkerRunning()](APIRET rc) {
                if (!running)
                    result = rc; // made at once: the caller still waits for it
                if (rc != 0)
                    MonitorShowError(window, rc, "%s Queue: %s", Cp437Text(what),
                                     ScreenText{VisibleUtf8(name)});
            });
        return result;
    }
    return 0;
}
