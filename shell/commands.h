// SPDX-License-Identifier: MIT
// The command dispatchers of the status line's menus, and the filling of their variable
// parts.
#pragma once
#include <cstdint>

#include "pm/pmdef.h"

class QMenu;

// 1 when the command was handled, else 0.
int DoCommand(HWND window, uint32_t id);
int DoOptionsCommand(HWND dialog, uint32_t id);

// The print-queue and program submenus of the pop-up menu.
void FillPopupMenus(QMenu* menu);
// The logger item's text and the enabled state of Sleep, the drive monitors and the logs.
void SetLoggerMenuState(QMenu* menu);

// SWP_MINIMIZE or SWP_RESTORE to every top-level window but the desktop, its panels and the
// windows whose titles begin with "desktop", "window list", "mega", "9 live" or "Korvane".
void ShowAllWindows(uint32_t flag);
// pointer: SPTR_ARROW or SPTR_WAIT. reset: ask with text, then the system's own pointer;
// else a pointer file chosen in the file dialog titled text.
void ChangePointer(HWND owner, uint32_t pointer, const char* text, bool reset);
