// SPDX-License-Identifier: MIT
// A round trip to the compositor with a limit: the start and the window list must not hang
// on a compositor that has stopped answering.
#pragma once

struct wl_display;

namespace host {

// Waits at most `ms` for the compositor to have handled everything sent so far, dispatching
// what it sends meanwhile. False on a timeout or a broken connection.
bool WaylandRoundtrip(wl_display* display, int ms);

} // namespace host
