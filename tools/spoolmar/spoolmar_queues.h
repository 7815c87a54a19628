// SPDX-License-Identifier: MIT
// SPOOLMAR's work on the queues, through the spooler calls only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/spooler.h"
#include "tools/spoolmar/spoolmar_options.h"

// A buffer for spooler records, aligned for them.
struct RecordBuffer {
    std::vector<std::max_align_t> storage;
    uint32_t size = 0;
    void Reserve(uint32_t bytes);
    void* Data() { return storage.empty() ? nullptr : storage.data(); }
};

// The queues of the computer (nullptr: the default server) at level 6, sized by a first call.
APIRET EnumerateQueues(const char* computer, RecordBuffer& buffer, uint32_t& returned,
                       uint32_t& total);

// Holds, releases, purges or deletes the queue and prints its line, or prints its
// information block. Returns the failing spooler call's code (nothing printed), else 0.
APIRET ProcessQueue(const char* computer, SpoolAction action, const PRQINFO6& queue);

// A return code as a process exit status: the low byte, never 0 for a failure.
int ExitStatus(APIRET rc);
