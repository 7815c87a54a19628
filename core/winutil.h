// SPDX-License-Identifier: MIT
// Window routines shared by the program's windows: the task list entry and placing a window
// on the screen (screen coordinates with the origin at the top left).
#pragma once
#include <cstdint>

#include "pm/desktop.h"
#include "pm/pmdef.h"

HSWITCH AddSwitchEntry(HWND window, const char* title);
// Centres a window on the desktop, keeping its size.
void CenterWindow(HWND window);
// Puts a window's corner at the pointer, pushed back only as far as needed to keep its
// right and bottom edges on the screen.
void PlaceAtPointer(HWND window);
