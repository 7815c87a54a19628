// SPDX-License-Identifier: MIT
// The status line: which monitors run at each tick, how their texts join into the line, and
// the status log written from the same texts. No window system here: the line is painted and
// boxes are shown through the seam (core/seam.h).
#pragma once
#include <cstdint>

#include "pm/pmdef.h"

// Mode 0: every monitor; 1: the one-second tick; 2: the one-minute tick; others nothing.
void RefreshMonitors(uint32_t mode);
// One composition of StatusLine (and of a log line when one is due), then the paint.
void ComposeStatusLine(HWND window);
// The line again from the slots as they are, for a text that changed between ticks (a lock
// key): no log line and no count of compositions; nothing while suspended.
void RecomposeStatusLine(HWND window);

// The bodies of UM_STARTLOG and UM_STOPLOG.
void StartStatusLog();
void StopStatusLog();
