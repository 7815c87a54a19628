// SPDX-License-Identifier: MIT
// Message boxes: the title, the text, the buttons and the icon of the style.
#pragma once
#include <cstdint>

#include "platform/codepage.h"

#include "pm/pmdef.h"

// text and title are code page 437. Application modal to owner (HWND_DESKTOP or 0: to no window).
// Returns the MBID_* of the button chosen; closing the box answers as its Cancel (or its only)
// button.
uint32_t WinMessageBox(HWND parent, HWND owner, const char* text, const char* title,
                       uint32_t windowId, uint32_t style);
// The same with texts already composed for the screen (FormatScreenText), where a host
// string - a path, a queue's description - sits inside the program's own text.
uint32_t WinMessageBox(HWND parent, HWND owner, const ScreenText& text, const ScreenText& title,
                       uint32_t windowId, uint32_t style);
