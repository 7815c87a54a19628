// SPDX-License-Identifier: MIT
// The Queue1 and Queue2 monitors: elements waiting in two named OS/2 queues, in one text.
#pragma once

// Writes QueueText: "q1: 3", "q2: 5", or "q1:3 q2:5" with both on; "?" for a queue that cannot
// be opened or queried; empty with both off.
void UpdateQueueMonitors();
