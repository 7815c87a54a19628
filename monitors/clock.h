// SPDX-License-Identifier: MIT
// The Current Time and System Up-Time monitors; the clock also keeps today's DayNumber.
#pragma once
#include "monitors/monitor.h"

// The Current Time and System Up-Time fields. Current Time reads the local time into LocalTime
// and DayNumber even while it is off.
namespace monitors {
extern Monitor Time;
extern Monitor UpTime;
} // namespace monitors
