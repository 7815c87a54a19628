// The command dispatchers of the status line's menus, and the filling of their variable
// parts.
#pragma once
#include <cstdint>

#include "pm/pmdef.h"

class QMenu;

// 1 when the command was handled, else 0.
int DoCommand(HWND window, uint32_t id);
int DoOptionsCommand(HWND dialog, uint32_t id);
// True for the commands this program carries out; the items of the others are disabled.
bool CommandAvailable(uint32_t id);

// The print-queue and program submenus of the pop-up menu.
void FillPopupMenus(QMenu* menu);
// The logger item's text and the enabled state of Sleep, the drive monitors and the logs.
void SetLoggerMenuState(QMenu* menu);
