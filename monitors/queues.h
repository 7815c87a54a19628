// SPDX-License-Identifier: MIT
// The Queue1 and Queue2 monitors: elements waiting in two named OS/2 queues, in one text.
#pragma once
#include "monitors/monitor.h"

// The Queue1 and Queue2 field: "q1: 3", "q2: 5", or "q1:3 q2:5" with both on; "?" for a queue
// that cannot be opened or queried; empty with both off. A queue found absent is opened again
// only once the queue file system changed (where it is mounted and watched), else at every call.
namespace monitors {
extern Monitor Queues;
} // namespace monitors
