// SPDX-License-Identifier: MIT
// The Fast Format dialog (1700): empties the diskette in drive A: or B: and optionally
// writes a new label. The work runs inside OK; the dialog stays open on the final status.
#pragma once
#include <cstdint>

#include "pm/pmdef.h"

constexpr uint32_t IDD_FASTFORMAT = 1700;
constexpr uint32_t IDB_DRIVEA = 1701;
constexpr uint32_t IDB_DRIVEB = 1702;
constexpr uint32_t IDE_VOLUMELABEL = 1703;
constexpr uint32_t IDT_FORMATSTATUS = 1704;
constexpr uint32_t IDB_FORMATHELP = 1705;

// Runs the dialog modally until Cancel; DID_ERROR when it cannot be shown.
uint32_t FastFormatDialog(HWND owner);
