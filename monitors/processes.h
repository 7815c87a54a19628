// SPDX-License-Identifier: MIT
// The Process Summary monitor: numbers of processes and threads, as the snapshot counts them.
#pragma once
#include "monitors/monitor.h"

// Writes Processes.reading.text ("42p 187t"); a failed count empties it until a later call
// succeeds.
void UpdateProcessSummary();

// The Process Summary field.
namespace monitors {
extern Monitor Processes;
} // namespace monitors
