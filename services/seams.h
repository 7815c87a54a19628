// SPDX-License-Identifier: MIT
// Where the services and the monitors meet the window system and the clock: a message sink
// (the GUI shows the boxes), an alarm sink (the GUI beeps), the wait pointer, the poster that
// hands a worker's outcome to the GUI thread and a settable time source, so that they run and
// are tested without a display and at any fixed time.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>

#include "core/appstate.h"
#include "platform/codepage.h"
#include "platform/errors.h"
#include "platform/nls.h"

// An error box: owner window (0 = desktop), return code (0 = none, only the text) and the text
// (UTF-8, composed for the screen).
using MessageSink = void (*)(GuiHandle owner, APIRET rc, const char* text);
// Replaces the sink; nullptr restores the default, which writes the message to stderr.
void SetMessageSink(MessageSink sink);
void MonitorShowErrorText(GuiHandle owner, APIRET rc, const ScreenText& text);
// Formats the caller's text (FormatScreenText: arguments say their kind) for the sink.
template <class... A>
void MonitorShowError(GuiHandle owner, APIRET rc, const char* format, const A&... args) {
    MonitorShowErrorText(owner, rc, FormatScreenText(format, args...));
}

// The quarter-hour chime; nullptr (the default) sounds nothing.
using AlarmSink = void (*)();
void SetAlarmSink(AlarmSink sink);
void SoundAlarm();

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

// The wait pointer around a slow call: true shows it, false puts the previous pointer back.
// nullptr (the default) shows nothing.
using BusySink = void (*)(bool busy);
void SetBusySink(BusySink sink);
void ShowBusy(bool busy);

// Runs fn on the GUI thread, later (a queued call of the window system's event loop). Each
// worker is given the one of its owner (services/worker.h).
using GuiPoster = std::function<void(std::function<void()> fn)>;
