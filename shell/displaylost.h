// SPDX-License-Identifier: MIT
// The display going away under the program. Qt's X platform then calls exit(), which runs
// the atexit handlers; its Wayland platform (Qt 6.4) warns "The Wayland connection broke..."
// (or "...experienced a fatal error") and calls _exit(), which runs none. That warning is
// the last word heard: a message handler catches it and has the GUI thread save before the
// process goes.
#pragma once

// `save` runs once, on the GUI thread, when Qt says its Wayland connection is lost: at once
// where Qt says it on the GUI thread, else posted there and waited for (at most
// SaveDeadlineMs: a GUI thread that is stuck saves nothing, and Qt's end goes on).
void SaveWhenWaylandConnectionBreaks(void (*save)());

constexpr int SaveDeadlineMs = 2000;
