// SPDX-License-Identifier: MIT
// One copy of the status line per display, decided before the toolkit starts.
//
// On an X display: the selection _KORVANE_S<screen>, taken under a server grab (look, take,
// read back) on a connection of its own that lives as long as the process, so two copies
// started at the same moment cannot both take it. Elsewhere (offscreen, Wayland, an X server
// that does not answer): an flock on $XDG_RUNTIME_DIR/korvane-<display>.lock (else in
// /tmp/korvane-UID, when that is the user's own and nobody else may write into it). The
// claim is released by the kernel or the server when the process ends, however it ends.
//
// The program `korvane` is a small launcher that makes the claim before anything of the
// toolkit is loaded (a second copy ends within a few milliseconds) and then executes the
// status line itself, korvane-status, handing it the descriptor that holds the claim.
#pragma once
#include <string>

// The toolkit's platform as it will choose it: the plugin QT_QPA_PLATFORM names, else
// X where there is a DISPLAY, else Wayland.
std::string ToolkitPlatform();

// 1 when this process now holds the claim (*heldFd: the descriptor that holds it), 0 when
// another copy does, -1 when it cannot be decided (the switch list then decides).
int ClaimOnlyCopy(int* heldFd);

// The environment variable through which the launcher hands the descriptor on.
constexpr const char* ClaimFdVariable = "KORVANE_CLAIM_FD";

// For the status line itself: takes over the launcher's claim (the descriptor is then closed
// on every later exec, so programs started from here never hold it), or claims anew when it
// was started directly. False when another copy holds the claim.
bool HoldOnlyCopy();
