// SPDX-License-Identifier: MIT
// The Current Time and System Up-Time monitors; the clock also keeps today's DayNumber.
#pragma once
#include "monitors/monitor.h"

// Reads the local time into LocalTime and DayNumber (always), then, when Current Time is on,
// writes Time.reading.text in the national time format and sounds the quarter-hour alarm when due.
void UpdateClockMonitor();
// Time since the system started, from the 64-bit millisecond count, into UpTime.reading.text.
void UpdateUptimeMonitor();

// The Current Time and System Up-Time fields.
namespace monitors {
extern Monitor Time;
extern Monitor UpTime;
} // namespace monitors
