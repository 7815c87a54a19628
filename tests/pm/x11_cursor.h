// SPDX-License-Identifier: MIT
// The cursor the X server shows now, read with XFixes (no X11 header outside x11_cursor.cpp).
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
