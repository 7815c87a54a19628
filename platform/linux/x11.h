// SPDX-License-Identifier: MIT
// What the X server says about the pointer and the keyboard: the button mapping, the bell,
// the key repeat timing and whether some client holds the Print Screen key. Xlib stays in
// x11input.cpp (its macros break Qt and gtest headers).
#pragma once

struct X11InputFacts {
    bool buttonsSwapped = false; // buttons 1 and 3 exchanged (a left-handed mapping)
    int bellPercent = 0;         // the bell's volume, 0 = silent
    bool repeatKnown = false;    // the server told its key repeat timing
    int repeatDelayMs = 0;       // before a held key (or scroll arrow) starts repeating
    int repeatIntervalMs = 0;    // between repeats
    bool printKeyHeld = false;   // a client (a screenshot tool) has grabbed Print
};

// From the display Qt has open (QtXDisplay()); false without an X display.
bool QueryX11InputFacts(void* display, X11InputFacts& out);
