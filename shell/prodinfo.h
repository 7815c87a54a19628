// SPDX-License-Identifier: MIT
// The product information dialog (1000).
#pragma once
#include "pm/pmdef.h"

// Modal, at the pointer; its "~Help" shows the help contents. Returns the dialog's result.
uint32_t RunProductInfo(HWND owner);
