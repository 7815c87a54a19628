// SPDX-License-Identifier: MIT
// The snapshot worker: takes the process status snapshots of the window's views on a
// worker (services/worker.h) and builds their rows there, so that the window never waits for
// /proc. It keeps the two snapshot blocks of the Load view (the current one and the one of
// the last Load refresh) and swaps them, never copying after the first Load refresh.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/procstatus.h"
#include "pstat/views.h"
#include "services/worker.h"

struct PStatRequest {
    uint64_t seq = 0;
    uint16_t view = 0;
    PID pid = 0; // the Threads view's process
    ViewOptions options;
};

struct PStatResult {
    uint64_t seq = 0;
    uint16_t view = 0;
    PID pid = 0;
    APIRET rc = NO_ERROR; // the snapshot's return code; no rows when it failed
    bool found = true;    // Threads: the process is in the snapshot
    std::string header;   // the header line over these rows (code page 437)
    std::vector<std::string> rows;
};

class SnapshotWorker {
  public:
    // deliver runs on the GUI thread (through post) with each result.
    using Deliver = std::function<void(PStatResult&&)>;
    SnapshotWorker(GuiPoster post, Deliver deliver);
    // Ends the thread after the snapshot in hand, if any; its result is not delivered.
    ~SnapshotWorker() = default;
    SnapshotWorker(const SnapshotWorker&) = delete;
    SnapshotWorker& operator=(const SnapshotWorker&) = delete;

    // Queues a request; one still waiting is replaced (only the latest is worth taking).
    void Request(const PStatRequest& request);

  private:
    PStatResult Take(const PStatRequest& request);

    Deliver deliver_;
    // Only the worker's thread touches these.
    ProcStatusBlock current_;
    ProcStatusBlock previous_; // the Load view's previous snapshot
    bool havePrevious_ = false;
    bool prioritySet_ = false;
    Worker worker_; // last: ends before the blocks go
};
