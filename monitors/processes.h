// SPDX-License-Identifier: MIT
// The Process Summary monitor: numbers of processes and threads, as the snapshot counts them.
#pragma once
#include "monitors/monitor.h"

// The Process Summary field.
namespace monitors {
extern Monitor Processes;
} // namespace monitors
