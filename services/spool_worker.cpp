// SPDX-License-Identifier: MIT
#include "monitors/spool_worker.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "monitors/spool.h"
#include "platform/spooler.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Job {
    std::function<APIRET()> work;
    std::function<void(APIRET)> done;
};

struct Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
    GuiPoster post = nullptr;
    bool running = false;
    bool stop = false;
    std::deque<Job> jobs;
    std::string watched;
    int refresh = 4;
    Clock::time_point next{}; // of the next pass; the epoch: at once

    // A program that ends without its shutdown (exit from a library) still ends the thread.
    ~Worker() {
        if (!thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        SplAbortWaits();
        wake.notify_all();
        thread.join();
    }
};

Worker g_worker;

bool NoServer(APIRET rc) {
    return rc == NERR_SpoolerNotLoaded || rc == NERR_InvalidComputer;
}

void Loop() {
    Worker& w = g_worker;
    int failed = 0;
    std::unique_lock<std::mutex> lock(w.mutex);
    while (!w.stop) {
        if (!w.jobs.empty()) {
            Job job = std::move(w.jobs.front());
            w.jobs.pop_front();
            lock.unlock();
            APIRET rc = job.work();
            lock.lock();
            if (w.stop)
                break;
            w.post([done = std::move(job.done), rc] { done(rc); });
            w.next = Clock::time_point{}; // show what the action changed
            failed = 0;
            continue;
        }
        if (Clock::now() >= w.next) {
            const std::string watched = w.watched;
            lock.unlock();
            SpoolSnapshot s = TakeSpoolSnapshot(watched);
            const bool down = NoServer(s.localRc) && (watched.empty() || NoServer(s.watchedRc));
            PublishSpoolSnapshot(std::move(s));
            lock.lock();
            if (w.stop)
                break;
            w.post([] { ShowSpoolSnapshot(); });
            failed = down ? failed + 1 : 0;
            // A watch changed during the pass asks for the next one at once.
            if (w.next != Clock::time_point{} || w.watched == watched)
                w.next =
                    Clock::now() + std::chrono::seconds(SpoolBackoffSeconds(w.refresh, failed));
            continue;
        }
        w.wake.wait_until(lock, w.next);
    }
}

} // namespace

int SpoolBackoffSeconds(int refreshSeconds, int failedPasses) {
    long long wait = refreshSeconds > 0 ? refreshSeconds : 1;
    for (int i = 0; i < failedPasses && wait < 60; ++i)
        wait *= 2;
    return static_cast<int>(wait < 60 ? wait : 60);
}

void StartSpoolWorker(GuiPoster post) {
    Worker& w = g_worker;
    std::lock_guard<std::mutex> lock(w.mutex);
    if (w.running)
        return;
    w.post = post;
    w.stop = false;
    w.running = true;
    w.next = Clock::time_point{};
    w.thread = std::thread(Loop);
}

void StopSpoolWorker() {
    Worker& w = g_worker;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        if (!w.running)
            return;
        w.stop = true;
    }
    SplAbortWaits(); // a call waiting on a server ends now
    w.wake.notify_all();
    w.thread.join();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.running = false;
    w.jobs.clear();
}

bool SpoolWorkerRunning() {
    std::lock_guard<std::mutex> lock(g_worker.mutex);
    return g_worker.running && !g_worker.stop;
}

void WatchSpool(const std::string& computer, int refreshSeconds) {
    Worker& w = g_worker;
    std::lock_guard<std::mutex> lock(w.mutex);
    if (computer != w.watched) {
        w.watched = computer;
        w.next = Clock::time_point{};
        w.wake.notify_all();
    }
    if (refreshSeconds != w.refresh) {
        // A shorter rate counts from now; a longer one from the pass it follows.
        if (refreshSeconds < w.refresh)
            w.next = std::min(w.next, Clock::now() + std::chrono::seconds(refreshSeconds));
        w.refresh = refreshSeconds;
        w.wake.notify_all();
    }
}

void RunOnSpoolWorker(std::function<APIRET()> work, std::function<void(APIRET)> done) {
    {
        Worker& w = g_worker;
        std::lock_guard<std::mutex> lock(w.mutex);
        if (w.running && !w.stop) {
            w.jobs.push_back({std::move(work), std::move(done)});
            w.wake.notify_all();
            return;
        }
    }
    APIRET rc = work();
    done(rc);
}
