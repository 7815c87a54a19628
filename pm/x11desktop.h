// SPDX-License-Identifier: MIT
// Xlib behind a plain interface: no X11 header outside x11desktop.cpp (its macros break Qt and
// gtest headers).
#pragma once
#include <string>
#include <vector>

// The display Qt's xcb platform has open, or nullptr (offscreen, Wayland).
void* QtXDisplay();
// Titles of the window manager's client list; when no window manager publishes one, of the
// root window's mapped children. false when there is no display.
bool X11ClientTitles(void* display, std::vector<std::string>& titles);
