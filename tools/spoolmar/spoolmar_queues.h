// SPDX-License-Identifier: MIT
// SPOOLMAR's work on the queues, through the spooler calls only.
#pragma once
#include <cstdint>

#include "platform/spooler_sized.h"
#include "tools/spoolmar/spoolmar_options.h"

// Holds, releases, purges or deletes the queue and prints its line, or prints its
// information block. Returns the failing spooler call's code (nothing printed), else 0.
APIRET ProcessQueue(const char* computer, SpoolAction action, const PRQINFO6& queue);

// A return code as a process exit status: the low byte, never 0 for a failure.
int ExitStatus(APIRET rc);
