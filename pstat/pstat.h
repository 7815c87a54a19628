// SPDX-License-Identifier: MIT
// The process status window's entry point for the command "~PStat Window..." (5321).
#pragma once
#include <cstdint>

#include "pm/pmdef.h"

// "Hide Korvane": the Load and Summary views leave the program's own process out. Kept
// while the program runs, never stored; 1 at start.
extern int32_t HideSelf;

// Opens the window, or brings the open one forward (restored, shown, active). Call on the GUI
// thread. Returns the window (HwndPStat).
HWND OpenPStatWindow();
