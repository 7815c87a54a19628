// Message boxes: the title, the text (code page 437), the buttons and the icon of the style.
#pragma once
#include <cstdint>

#include "pm/pmdef.h"

// Application modal to owner (HWND_DESKTOP or 0: to no window). Returns the MBID_* of the
// button chosen; closing the box answers as its Cancel (or its only) button.
uint32_t WinMessageBox(HWND parent, HWND owner, const char* text, const char* title,
                       uint32_t windowId, uint32_t style);
