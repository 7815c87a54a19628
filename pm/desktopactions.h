// SPDX-License-Identifier: MIT
// The desktop actions: the top-level windows minimised or restored, the screen locked, the
// machine suspended. On X11 the windows are the window manager's clients (EWMH); without a
// display they are the program's own top-level windows. Locking and suspending run the
// session's own commands, found at run time, through a seam that tests replace.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "pm/pmdef.h"

struct TopWindow {
    uint64_t id = 0;      // an X window, or the handle of one of the program's windows
    std::string title;    // UTF-8
    bool desktop = false; // the desktop itself or a panel (dock) of the desktop
};

// In stacking order where the window manager publishes it, else in creation order. On
// Wayland the compositor's list where it offers one (pm/waylanddesktop.h).
std::vector<TopWindow> WinEnumTopWindows();
// False where the desktop's windows cannot be listed (natively on a Wayland compositor that
// offers no window list): the commands that act on them say so.
bool WinTopWindowsAvailable();
// SWP_MINIMIZE or SWP_RESTORE (a restored window is mapped and raised). False when the
// window has gone.
bool WinSetTopWindowPos(uint64_t id, uint32_t flags);

// Runs a program (argv[0] looked up in PATH, no shell) with no input, waits at most a few
// seconds and returns its exit status, -1 when it could not run or did not end in time.
// Its standard output goes into *output when output is given.
struct DesktopCommandSeam {
    int (*Run)(const std::vector<std::string>& argv, std::string* output) = nullptr;
};
extern DesktopCommandSeam DesktopCommands;
int RunDesktopCommand(const std::vector<std::string>& argv, std::string* output);

// Locks the session: the first of the session's lockers that answers (loginctl lock-session,
// xdg-screensaver lock, the screensavers' own commands). ERROR_NOT_SUPPORTED when none did.
APIRET WinLockupSystem();

// Whether logind says the machine can suspend (CanSuspend is "yes"); asked once and kept.
bool PowerCanSuspend();
void ForgetPowerState();
// Asks logind to suspend: systemctl suspend, else the Suspend call over dbus-send.
APIRET PowerSuspend();
