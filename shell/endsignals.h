// SPDX-License-Identifier: MIT
// SIGTERM, SIGINT and SIGHUP, heard from the first instruction on.
//
// The handler only writes the signal into a pipe; a thread of its own reads it and asks the
// GUI thread to end in order (the exit confirmation's way, without the question). When the
// GUI thread has not ended within EndDeadlineMs of the signal (stuck in the toolkit's start,
// in a slow call, or the signal came before it could be asked), the process ends by the
// signal itself: every file korvane writes is replaced whole or not at all, so the files stay
// as they were last saved.
#pragma once
#include <functional>

constexpr int EndDeadlineMs = 900;

// First thing in main: the pipe, the handlers and the watching thread (once; later calls do
// nothing).
void CatchEndSignals();
// True once an end signal has come.
bool EndSignalled();
// From the GUI thread, once it can be asked: `ask` is called (on the watching thread) when a
// signal comes, at once when one came already. It must only post to the GUI thread.
void EndSignalsReachGui(std::function<void()> ask);
// Before the application object goes: nobody is asked any more. The process is ending in
// order: the watching thread stands down.
void EndSignalsFinished();
