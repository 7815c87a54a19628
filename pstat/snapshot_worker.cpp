// SPDX-License-Identifier: MIT
#include "pstat/snapshot_worker.h"

#include <memory>
#include <utility>

#include "platform/process.h"
#include "pstat/resource.h"

SnapshotWorker::SnapshotWorker(GuiPoster post, Deliver deliver)
    : deliver_(std::move(deliver)), worker_(std::move(post)) {}

void SnapshotWorker::Request(const PStatRequest& request) {
    WorkRequest r;
    r.key = "snapshot"; // one still waiting is replaced
    r.work = [this, request](const WorkToken&) {
        if (!prioritySet_) {
            // The window's own priority: the regular class at its highest level.
            DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 31, 0);
            prioritySet_ = true;
        }
        auto result = std::make_shared<PStatResult>(Take(request));
        // The window's deliver, not this worker's: the answer may run after it has gone.
        return GuiContinuation([deliver = deliver_, result] { deliver(std::move(*result)); });
    };
    worker_.Submit(std::move(r));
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
