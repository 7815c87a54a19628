// SPDX-License-Identifier: MIT
// A connection of our own to the session's compositor, and a round trip to it with a limit:
// the start and the window list must not hang on a compositor that has stopped answering.
#pragma once

struct wl_display;
struct wl_registry;
struct wl_registry_listener;

namespace host {

// Waits at most `ms` for the compositor to have handled everything sent so far, dispatching
// what it sends meanwhile. False on a timeout or a broken connection.
bool WaylandRoundtrip(wl_display* display, int ms);

// Connects to $WAYLAND_DISPLAY and listens to its registry with `listener` and `data`; the
// globals arrive at the next round trip. Null where no display is named (errno ENOENT) or the
// connection fails (errno says why). `registry`, where given, receives the registry.
wl_display* WaylandConnect(const wl_registry_listener* listener, void* data,
                           wl_registry** registry = nullptr);

} // namespace host
