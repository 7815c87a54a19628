// SPDX-License-Identifier: MIT
// The one pattern of the program's worker threads (the spool worker, the process snapshots,
// a Fast Find search, the Fleet window's fetch): requests go in, each runs on the worker's
// own thread, and what it gives back runs on the GUI thread through the poster the worker was
// given. A request may carry a key (a later one of the same key replaces it while it waits),
// a time before which it does not start, and a deadline its work reads. Cancel ends the work
// in hand (its token says so, and the worker's abort ends a call that waits) and drops what
// waits; nothing is posted for a cancelled request.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "services/seams.h"

using WorkClock = std::chrono::steady_clock;

// What the work in hand reads while it runs.
class WorkToken {
  public:
    bool Cancelled() const;
    // The request's deadline; WorkClock::time_point::max() when it has none.
    WorkClock::time_point Deadline() const { return deadline_; }
    // Milliseconds left before the deadline (0 once it has passed).
    int RemainingMs() const;

  private:
    friend class Worker;
    WorkToken(const class Worker& worker, uint64_t generation, WorkClock::time_point deadline)
        : worker_(worker), generation_(generation), deadline_(deadline) {}
    const class Worker& worker_;
    uint64_t generation_;
    WorkClock::time_point deadline_;
};

// Runs on the GUI thread with the request's outcome; empty: nothing to post.
using GuiContinuation = std::function<void()>;

struct WorkRequest {
    std::function<GuiContinuation(const WorkToken&)> work;
    std::string key;                 // "": none
    WorkClock::time_point start{};   // not before; the epoch: at once
    WorkClock::duration deadline{0}; // from the time it starts; 0: none
};

class Worker {
  public:
    // abort (may be empty) runs on the cancelling thread and ends a wait of the work in hand.
    // The thread starts with the first request.
    explicit Worker(GuiPoster post, std::function<void()> abort = {});
    // Cancel, then the thread ends; returns once it has. Neither this nor Stop is called
    // from the worker's own work (it would wait for itself).
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Queues a request. One waiting with the same key is replaced, its place in the queue
    // kept and the earlier of the two start times taken. Of the requests whose time has come
    // the earliest start goes first (in the order they came). After Stop nothing runs.
    void Submit(WorkRequest request);
    // work() on the worker, then done(result) on the GUI thread.
    template <class Work, class Done> void Run(Work work, Done done, std::string key = {}) {
        WorkRequest r;
        r.key = std::move(key);
        r.work = [work = std::move(work), done = std::move(done)](const WorkToken&) mutable {
            return GuiContinuation([done, result = work()]() mutable { done(std::move(result)); });
        };
        Submit(std::move(r));
    }

    // Ends the work in hand and drops what waits; the worker takes later requests.
    void Cancel();
    // Cancel, and the thread ends; later requests are dropped.
    void Stop();
    bool Stopped() const;

  private:
    friend class WorkToken;
    struct Queued {
        WorkRequest request;
        uint64_t order = 0;
    };
    void Loop();

    GuiPoster post_;
    std::function<void()> abort_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Queued> queue_;
    uint64_t order_ = 0;
    uint64_t generation_ = 0; // raised by each Cancel: the work of an older one is cancelled
    bool stop_ = false;
    std::thread thread_;
};
