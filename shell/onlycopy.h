// SPDX-License-Identifier: MIT
// One copy of the status line per display, decided before the toolkit starts.
//
// Always an flock on $XDG_RUNTIME_DIR/korvane-session-<display>.lock (else in /tmp/korvane-UID,
// when that is the user's own and nobody else may write into it), the display being the
// Wayland compositor's where there is one, so that a copy through XWayland and a native one
// share it; else the X display's; offscreen and the like have one of their own. On an X
// display also the selection _KORVANE_S<screen>, taken under a server grab (look, take, read
// back) on a connection of its own that lives as long as the process, for copies that reach
// the display from elsewhere. Two copies started at the same moment cannot both take either.
// The claims are released by the kernel or the server when the process ends, however it ends.
//
// The program `korvane` is a small launcher that makes the claim before anything of the
// toolkit is loaded (a second copy ends within a few milliseconds) and then executes the
// status line itself, korvane-status, handing it the descriptor that holds the claim.
#pragma once
#include <string>
#include <vector>

// The toolkit's platform as it will choose it: the plugin QT_QPA_PLATFORM names (any
// Wayland plugin, or a list that starts with one, as "wayland"), else X where there is a
// DISPLAY, else Wayland.
std::string ToolkitPlatform();

// 1 when this process now holds the claim (*held: the descriptors that hold it), 0 when
// another copy does, -1 when it cannot be decided (the switch list then decides).
int ClaimOnlyCopy(std::vector<int>* held);

// The environment variable through which the launcher hands the descriptors on ("5,6").
constexpr const char* ClaimFdVariable = "KORVANE_CLAIM_FD";

// For the status line itself: takes over the launcher's claim (the descriptors are then closed
// on every later exec, so programs started from here never hold it), or claims anew when it
// was started directly. False when another copy holds the claim.
bool HoldOnlyCopy();
