// SPDX-License-Identifier: MIT
// The small modal dialogs other parts open: the date and time, one colour setting, a drive.
#pragma once
#include <cstdint>

#include "pm/pmdef.h"
#include "utility/dialogids.h"

// Sets the system clock from six spin buttons; on success asks the status window to refresh.
uint32_t DateTimeDialog(HWND owner);
// Edits the colour at AppState.ColorDlgTarget (see the ColorDlg* parameters): DID_OK (1) when
// it was stored, DID_CANCEL (2) when left unchanged, DID_ERROR when it cannot be shown.
uint32_t ColorDialog(HWND owner);
// The chosen drive letter in upper case, NoDriveChosen (255), or DID_ERROR (0xFFFF).
uint32_t DriveListDialog(HWND owner);
