// SPDX-License-Identifier: MIT
#include "services/spool_worker.h"

#include <memory>
#include <mutex>

#include "platform/spooler.h"
#include "services/spool_queues.h"
#include "services/worker.h"

namespace {

struct SpoolWorker {
    std::mutex mutex; // guards the members below; never held while the worker is joined
    std::function<void()> shown;
    std::string watched;
    int refresh = 4;
    int failed = 0; // passes in a row that reached no server
    // Last, so that a program that ends without its shutdown (exit from a library) ends the
    // thread while the rest is still there.
    std::unique_ptr<Worker> worker;
};

SpoolWorker g_spool;

bool NoServer(APIRET rc) {
    return rc == NERR_SpoolerNotLoaded || rc == NERR_InvalidComputer;
}

WorkRequest PassRequest(WorkClock::time_point start);

// Call with g_spool.mutex held. A pass already waiting keeps the earlier of the two times.
void SchedulePass(WorkClock::time_point start) {
    if (g_spool.worker)
        g_spool.worker->Submit(PassRequest(start));
}

WorkRequest PassRequest(WorkClock::time_point start) {
    WorkRequest r;
    r.key = "pass";
    r.start = start;
    r.work = [](const WorkToken&) -> GuiContinuation {
        std::string watched;
        {
            std::lock_guard<std::mutex> lock(g_spool.mutex);
            watched = g_spool.watched;
        }
        SpoolSnapshot s = TakeSpoolSnapshot(watched);
        const bool down = NoServer(s.localRc) && (watched.empty() || NoServer(s.watchedRc));
        // A pass that found what the field already shows (an idle server, none at all) does
        // not wake the GUI thread; the menus read the latest pass when they open.
        const bool news = !SameSpoolField(*LatestSpoolSnapshot(), s);
        PublishSpoolSnapshot(std::move(s));
        std::lock_guard<std::mutex> lock(g_spool.mutex);
        g_spool.failed = down ? g_spool.failed + 1 : 0;
        // A watch changed during the pass has asked for the next one at once already.
        SchedulePass(WorkClock::now() +
                     std::chrono::seconds(SpoolBackoffSeconds(g_spool.refresh, g_spool.failed)));
        return news ? g_spool.shown : GuiContinuation();
    };
    return r;
}

} // namespace

int SpoolBackoffSeconds(int refreshSeconds, int failedPasses) {
    long long wait = refreshSeconds > 0 ? refreshSeconds : 1;
    for (int i = 0; i < failedPasses && wait < 60; ++i)
        wait *= 2;
    return static_cast<int>(wait < 60 ? wait : 60);
}

void StartSpoolWorker(GuiPoster post, std::function<void()> shown) {
    std::lock_guard<std::mutex> lock(g_spool.mutex);
    if (g_spool.worker)
        return;
    g_spool.shown = std::move(shown);
    g_spool.failed = 0;
    // A call waiting on a server ends when the worker is stopped.
    g_spool.worker = std::make_unique<Worker>(std::move(post), [] { SplAbortWaits(); });
    SchedulePass(WorkClock::time_point{});
}

void StopSpoolWorker() {
    std::unique_ptr<Worker> worker;
    {
        std::lock_guard<std::mutex> lock(g_spool.mutex);
        worker = std::move(g_spool.worker);
    }
    if (worker)
        worker->Stop(); // unlocked: the pass in hand may still take the mutex
}

bool SpoolWorkerRunning() {
    std::lock_guard<std::mutex> lock(g_spool.mutex);
    return g_spool.worker && !g_spool.worker->Stopped();
}

void WatchSpool(const std::string& computer, int refreshSeconds) {
    std::lock_guard<std::mutex> lock(g_spool.mutex);
    if (computer != g_spool.watched) {
        g_spool.watched = computer;
        SchedulePass(WorkClock::time_point{});
    }
    if (refreshSeconds != g_spool.refresh) {
        // A shorter rate counts from now; a longer one from the pass it follows.
        if (refreshSeconds < g_spool.refresh)
            SchedulePass(WorkClock::now() + std::chrono::seconds(refreshSeconds));
        g_spool.refresh = refreshSeconds;
    }
}

void RunOnSpoolWorker(std::function<APIRET()> work, std::function<void(APIRET)> done) {
    {
        std::lock_guard<std::mutex> lock(g_spool.mutex);
        if (g_spool.worker && !g_spool.worker->Stopped()) {
            WorkRequest r;
            r.start = WorkClock::time_point::min(); // before any pass
            r.work = [work = std::move(work), done = std::move(done)](const WorkToken&) {
                const APIRET rc = work();
                {
                    // Show what the action changed.
                    std::lock_guard<std::mutex> lock(g_spool.mutex);
                    g_spool.failed = 0;
                    SchedulePass(WorkClock::time_point{});
                }
                return GuiContinuation([done, rc] { done(rc); });
            };
            g_spool.worker->Submit(std::move(r));
            return;
        }
    }
    APIRET rc = work();
    done(rc);
}
