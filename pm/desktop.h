// SPDX-License-Identifier: MIT
// The desktop: the switch list (the task list of top-level windows) and the pointer.
//
// On an X display the switch list is the window manager's client list (EWMH
// _NET_CLIENT_LIST, else the root's top-level windows) with their titles. Without one
// (offscreen), the program keeps its own list: one locked file per entry in
// $XDG_RUNTIME_DIR/korvane-switch (else /tmp/korvane-switch-UID), alive while its process is.
#pragma once
#include <QPoint>
#include <cstdint>
#include <string>
#include <vector>

#include "pm/pmdef.h"

using HSWITCH = uint32_t; // 0 = none

// The titles of the switch list's entries, UTF-8.
std::vector<std::string> WinQuerySwitchTitles();
// Lists a window in the switch list under a title (code page 437); on X11 the window's own
// title is what the window manager lists, and the entry's title becomes its icon text.
HSWITCH WinAddSwitchEntry(HWND window, const char* title);
bool WinRemoveSwitchEntry(HSWITCH entry);

// True when the application runs on an X display that Xlib can reach.
bool OnX11Display();

QPoint WinQueryPointerPos();
