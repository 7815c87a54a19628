// SPDX-License-Identifier: MIT
// Where the services and the monitors meet the window system and the clock: their boxes, the
// chime and the wait pointer through the one seam to the GUI (core/seam.h), the poster that
// hands a worker's outcome to the GUI thread and a settable time source, so that they run and
// are tested without a display and at any fixed time.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>

#include "core/appstate.h"
#include "core/seam.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/nls.h"

// A monitor's or a service's error box through the seam's ErrorBox (core/seam.h), the text
// cut to 511 bytes; without one it goes to stderr.
void MonitorShowErrorText(GuiHandle owner, APIRET rc, const ScreenText& text);
// Formats the caller's text (FormatScreenText: arguments say their kind) for the box.
template <class... A>
void MonitorShowError(GuiHandle owner, APIRET rc, const char* format, const A&... args) {
    MonitorShowErrorText(owner, rc, FormatScreenText(format, args...));
}

// The seam's Alarm and Busy, where the GUI installed them.
void SoundAlarm();
void ShowBusy(bool busy);

// The wall clock and the time since boot; nullptr restores the system's own.
using WallClock = time_t (*)();
using BootClock = uint64_t (*)(); // milliseconds since the system started, 64-bit
void SetWallClock(WallClock clock);
void SetBootClock(BootClock clock);
time_t WallClockNow();
uint64_t BootClockMs();

// The national time format (PM_National "iTime" and "sTime"); nullptr restores the locale's.
// Setting a source makes the clock and up-time monitors read the format afresh.
using NationalTimeSource = NationalTimeFormat (*)();
void SetNationalTimeSource(NationalTimeSource source);
NationalTimeFormat ReadNationalTimeFormat();
// Counts SetNationalTimeSource calls, so that a monitor knows when to read the format again.
unsigned NationalTimeGeneration();

// Runs fn on the GUI thread, later (a queued call of the window system's event loop). Each
// worker is given the one of its owner (services/worker.h).
using GuiPoster = std::function<void(std::function<void()> fn)>;
