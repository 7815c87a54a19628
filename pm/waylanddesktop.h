// SPDX-License-Identifier: MIT
// The desktop's windows on Wayland: the compositor's window list where it offers one
// (zwlr_foreign_toplevel_manager_v1, platform/linux/wayland_toplevels.h), which holds the
// XWayland windows too, so it is asked before X. One connection for the program's life,
// read on the event loop.
#pragma once
#include <cstdint>
#include <vector>

struct TopWindow;

// True in a Wayland session (WAYLAND_DISPLAY set), natively or through XWayland: no program
// may set the desktop's or another program's pointer there.
bool InWaylandSession();
// True when the toolkit runs natively on a Wayland display.
bool OnWaylandDisplay();
// Whether the compositor offers its window list.
bool WaylandWindowListOffered();
// The windows, when the compositor lists them; false when it does not.
bool WaylandTopWindows(std::vector<TopWindow>& out);
// SWP_MINIMIZE, SWP_RESTORE (unminimised and activated) or SWP_ACTIVATE on a window of
// WaylandTopWindows: 1 done, 0 the window has gone, -1 no list.
int WaylandSetTopWindowPos(uint64_t id, uint32_t flags);
// Focuses a window of a process `owns` accepts, through sway's IPC (wlroots' window list
// carries no process ids), else through KDE's window list (which does): 1 done, 0 none is
// the process's, -1 not available here.
int WaylandActivatePid(bool (*owns)(uint32_t pid, void* data), void* data);
// The lock keys as the compositor tells them (KWin's key states), kept from its events:
// onChange runs on the GUI thread with the first state and each change (KBDSTF_* bits), and
// with 0xffff when the compositor went. False where the compositor does not tell them.
bool WatchWaylandLockKeys(void (*onChange)(uint16_t shiftState));
