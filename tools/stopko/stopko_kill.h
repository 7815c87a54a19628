// SPDX-License-Identifier: MIT
// Ending one process, and nothing that only looks like one.
#pragma once
#include <cstdint>

#include "platform/errors.h"

// SIGTERM to the process `pid`, alone. Only a live user process counts: a thread that is not
// its process's first (whose signal would end the whole process), a kernel thread (which
// ignores it) and a zombie (which has ended already) are ERROR_INVALID_PROCID, like an id no
// process has; ERROR_ACCESS_DENIED when it may not be ended. NO_ERROR means the signal was
// delivered, not that the process has ended by now.
APIRET EndProcess(uint64_t pid);
