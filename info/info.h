// SPDX-License-Identifier: MIT
// Entry points of the information windows for the command dispatcher. Both run as modal
// dialogs on the calling (GUI) thread, owned by the given window (0: the desktop), and return
// when the window is closed.
#pragma once
#include <cstdint>

#include "pm/pmdef.h"

// "System ~Info..." (5201): opens on the view shown last in this run (System at first).
// Returns DID_CANCEL once closed.
uint32_t ShowSysInfoWindow(HWND owner);

// "Drive ~Info..." (5309), after the drive list dialog chose a letter (AppState.InfoDrive).
// The window keeps its own copy of the letter. Returns DID_CANCEL once closed, or 1 at once,
// without a message, when the drive's allocation figures cannot be read.
uint32_t ShowDriveInfoWindow(HWND owner, char letter);
