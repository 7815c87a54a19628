// SPDX-License-Identifier: MIT
// The options dialog (1100): the monitors of the line, the optional displays, suspend, and
// every other command through its menu bar (5200). Every change is made in AppState at once.
#pragma once
#include <cstdint>

#include "pm/pmdef.h"

// Runs it modally, owned by the status window. The result: DID_OK (refresh all monitors),
// 5223 (settings reset: refresh and resize), 5231 (the program is ending), 1110 or 1111,
// DID_CANCEL, or DID_ERROR when it cannot be shown.
uint32_t RunOptionsDialog(HWND owner);

// The hint shown for the control or submenu with this id ("" for none).
const char* OptionsHint(uint32_t id);
