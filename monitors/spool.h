// SPDX-License-Identifier: MIT
// The Spool Monitor: the job counts of the latest spool pass (services/spool_queues.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "monitors/monitor.h"
#include "services/spool_queues.h"

// The spool field from the latest pass while on, and the worker told what to watch. Without a
// spool worker (tools, tests) it takes the pass itself first.
void ReadSpool(const MonitorContext& context, Reading& out);
// The row's reading from the latest pass while its switch is on: "Spl: ?" until one has
// answered for the watched computer (what the worker posts after a pass).
void ShowSpoolSnapshot();

// Spool.reading.text's form: "Spl: " then the counts joined by "/" (whole counts only, ending in
// "/+" when more do not fit), or their sum with total; "?" when count is 0.
void FormatSpoolText(char* out, size_t size, const uint16_t* jobs, size_t count, bool total);

// The Spool Monitor field.
namespace monitors {
extern Monitor Spool;
} // namespace monitors
