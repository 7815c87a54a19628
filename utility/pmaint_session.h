// SPDX-License-Identifier: MIT
// The window system's part of program starts: the parameter prompt and the boxes for
// StartProgram, and bringing a running session's window forward for DosSelectSession.
#pragma once
#include "platform/errors.h"
#include "platform/process.h"

// Sets StartSeam (ParamPrompt, ShowPmError, ShowError), the session activation hook and the
// start hook, which minimises the window of a session started with SSF_CONTROL_MINIMIZE once
// it appears.
void InstallProgramStartHooks();

// Activates the top-level window of the process `pid` or of one of its descendants (a
// program may open its window from a child, a terminal runs the program in one). On X11 the
// windows are the window manager's clients, matched by _NET_WM_PID; on sway its windows,
// matched by the pid its IPC gives (the first asked where both are). NO_ERROR when a window
// was asked to come forward; ERROR_SMG_SESSION_NOT_FOUND when the process shows none;
// ERROR_NOT_SUPPORTED without either.
APIRET ActivateSessionWindow(PID pid);

// Minimises the process's (or a descendant's) window; false when it shows none (yet).
bool MinimizeSessionWindow(PID pid);

// True when `pid` is `ancestor` or descends from it (read from /proc).
bool ProcessDescendsFrom(PID pid, PID ancestor);
