// SPDX-License-Identifier: MIT
// The cursor the X server shows now, read with XFixes, and the cursor a program started now
// would load (no X11 header outside x11_cursor.cpp).
#pragma once
#include <cstdint>
#include <vector>

struct ShownCursor {
    int width = 0, height = 0, xhot = 0, yhot = 0;
    std::vector<uint32_t> argb; // premultiplied, row by row
};

// Moves the pointer over the root window (no window is there) and reads its cursor; false
// without a display or the XFixes extension.
bool ReadRootCursor(void* display, ShownCursor& out);
// The first image of the cursor `name` in the theme a new program would load it from (the
// display's Xcursor.theme or XCURSOR_THEME, else the default theme); false when none has it.
bool ThemeCursor(void* display, const char* name, ShownCursor& out);
