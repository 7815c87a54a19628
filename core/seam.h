// SPDX-License-Identifier: MIT
// The narrow seam between the status line's logic and the window system: paint the line,
// show a box, post a message, read a system colour and the last window error. The GUI
// installs its own functions at start-up; without them (tests, no display) boxes are written
// to stderr and answered as cancelled, posts go nowhere.
//
// A box raised inside a timer handler (a composition, the log, a monitor) must not hold the
// handler: while it is up the line would stop. Inside a DeferredBoxes scope a box that only
// informs (OK alone) is queued and shown once the handler has returned, through the Defer
// call the GUI installs; the line goes on composing while it is open.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pm/pmdef.h"

struct ShellSeam {
    void (*PaintStatusLine)(HWND window) = nullptr;
    // Returns the answer (MBID_*). text and title are UTF-8, composed for the screen.
    uint32_t (*MessageBox)(HWND owner, const char* text, const char* title,
                           uint32_t style) = nullptr;
    bool (*PostMsg)(HWND window, uint32_t msg, MPARAM mp1, MPARAM mp2) = nullptr;
    int32_t (*QuerySysColor)(int32_t index) = nullptr; // RGB
    uint32_t (*GetLastError)() = nullptr;              // severity << 16 | code
    // Runs fn on the GUI thread once the current event has been handled.
    void (*Defer)(void (*fn)()) = nullptr;
    // A monitor's or a service's error box: return code (0 = none, only the text) and the
    // text (UTF-8, composed for the screen); without it the message goes to stderr.
    void (*ErrorBox)(HWND owner, uint32_t rc, const char* text) = nullptr;
    void (*Alarm)() = nullptr;         // the quarter-hour chime; without it, none
    void (*Busy)(bool busy) = nullptr; // the wait pointer around a slow call (true: shown)
};

extern ShellSeam Seam;

// The seam's calls, with the headless defaults when a function is not installed.
void SeamPaint(HWND window);
uint32_t SeamMessageBox(HWND owner, const char* text, const char* title, uint32_t style);
bool SeamPost(HWND window, uint32_t msg, MPARAM mp1 = 0, MPARAM mp2 = 0);
int32_t SeamSysColor(int32_t index);
uint32_t SeamLastError();

// While one is open, informing boxes are queued instead of shown (see above). Nests.
struct DeferredBoxes {
    DeferredBoxes();
    ~DeferredBoxes();
    DeferredBoxes(const DeferredBoxes&) = delete;
    DeferredBoxes& operator=(const DeferredBoxes&) = delete;
};
