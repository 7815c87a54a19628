// SPDX-License-Identifier: MIT
// The status line: which monitors run at each tick, how their texts join into the line, and
// the status log written from the same texts. No window system here: the line is painted and
// boxes are shown through the seam (core/seam.h).
#pragma once
#include <cstdint>

#include "core/appstate.h"
#include "pm/pmdef.h"

// Mode 0: every monitor; 1: the one-second tick; 2: the one-minute tick; others nothing.
void RefreshMonitors(uint32_t mode);
// One composition of StatusLine (and of a log line when one is due), then the paint.
void ComposeStatusLine(HWND window);
// The one-second tick: mode 1 and a composition; with minute (the first tick of a minute,
// see shell/ticks.h) then mode 2 and another composition. Painted once, at the end.
void TickStatusLine(HWND window, bool minute);
// The line again from the slots as they are, for a text that changed between ticks (a lock
// key): no log line and no count of compositions; nothing while suspended.
void RecomposeStatusLine(HWND window);

// The mark a line ends with when fields were left out because the line is wider than its
// monitor even in the smallest legible size of its font ("»" in code page 437).
constexpr char LineCutMark = '\xAF';
// Cuts a composed line (LineCells characters and the terminator) that is wider than `width` in
// the font whose character advances are given: after the last whole field that fits with
// the mark behind it, within a first field that does not fit alone, and pads it with blanks
// again; bars (the line's) keep what is left of them before the cut. false (both untouched)
// when it fits whole.
bool CutStatusLine(char* line, LineBars& bars, const double advance[256], double width);

// The bodies of UM_STARTLOG and UM_STOPLOG.
void StartStatusLog();
void StopStatusLog();
