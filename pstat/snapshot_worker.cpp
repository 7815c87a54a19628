// SPDX-License-Identifier: MIT
#include "pstat/snapshot_worker.h"

#include <utility>

#include "platform/process.h"
#include "pstat/resource.h"

// Takes snapshots on one thread of its own, one request at a time. Request leaves the request in
// pending_ and wakes Run, which moves it out, has Take gather and format the rows, and passes the
// result to deliver_. lock_ guards pending_ and stop_ alone, as only the worker touches the
// snapshot blocks. thread_ is the last member, so Run starts with the others already built.
SnapshotWorker::SnapshotWorker(Deliver deliver)
    : deliver_(std::move(deliver)), thread_([this] { Run(); }) {}

SnapshotWorker::~SnapshotWorker() {
    {
        std::lock_guard<std::mutex> g(lock_);
        stop_ = true;
    }
    wake_.notify_one();
    // deliver_ may still be called during this wait, so what it uses has to live until the join
    // returns.
    thread_.join();
}

void SnapshotWorker::Request(const PStatRequest& request) {
    {
        std::lock_guard<std::mutex> g(lock_);
        pending_ = request;
    }
    wake_.notify_one();
}

void SnapshotWorker::Run() {
    // The window's own priority: the regular class at its highest level.
    DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 31, 0);
    for (;;) {
        PStatRequest request;
        {
            std::unique_lock<std::mutex> g(lock_);
            wake_.wait(g, [this] { return stop_ || pending_.has_value(); });
            if (stop_)
                return;
            request = *pending_;
            pending_.reset();
        }
        // Runs without lock_, so Request never waits for a snapshot.
        deliver_(Take(request));
    }
}

PStatResult SnapshotWorker::Take(const PStatRequest& request) {
    PStatResult result;
    result.seq = request.seq;
    result.view = request.view;
    result.pid = request.pid;
    result.rc = DosQProcStatus(current_, SnapshotFlags(request.view));
    if (result.rc != NO_ERROR)
        return result;
    const ViewOptions& o = request.options;
    switch (request.view) {
    case IDM_PSTATLOAD:
        // The first Load refresh compares the snapshot with itself: 0 % for everyone.
        if (!havePrevious_) {
            previous_ = current_;
            havePrevious_ = true;
        }
        LoadRows(current_, previous_, o, result.rows);
        // Other views overwrite only current_, so previous_ stays the last Load snapshot; a failed
        // one returns before this swap.
        std::swap(current_, previous_);
        break;
    case IDM_PSTATSUMMARY:
        SummaryRows(current_, o, result.rows);
        break;
    case IDM_THREADS:
        result.found = ThreadRows(current_, request.pid, result.rows);
        break;
    case IDM_SEMAPHORES:
        SemaphoreRows(current_, o.hidePaths, result.rows);
        break;
    case IDM_SHAREDMEM:
        SharedMemoryRows(current_, result.rows);
        result.header = ViewHeader(request.view, SharedMemoryHandleWidth(current_));
        break;
    default:
        ModuleRows(current_, request.view, o.hidePaths, result.rows);
        break;
    }
    if (result.header.empty())
        result.header = ViewHeader(request.view);
    return result;
}
