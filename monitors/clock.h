// SPDX-License-Identifier: MIT
// The Current Time and System Up-Time monitors; the clock also keeps today's DayNumber.
#pragma once

// Reads the local time into LocalTime and DayNumber (always), then, when Current Time is on,
// writes TimeText in the national time format and sounds the quarter-hour alarm when due.
void UpdateClockMonitor();
// Time since the system started, from the 64-bit millisecond count, into UpTimeText.
void UpdateUptimeMonitor();
