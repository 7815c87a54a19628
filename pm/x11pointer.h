// SPDX-License-Identifier: MIT
// The X root window's pointer, behind a plain interface (no X11 header outside
// x11pointer.cpp). The display is the one QtXDisplay() gives; nullptr does nothing.
#pragma once
#include <cstdint>

// Pixels are premultiplied ARGB, row by row from the top left.
bool X11SetRootPointer(void* display, const uint32_t* argb, int width, int height, int hotX,
                       int hotY);
// The pointer the cursor theme in force has under `name` (the root's default without one).
bool X11SetRootThemePointer(void* display, const char* name);
