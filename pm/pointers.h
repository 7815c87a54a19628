// SPDX-License-Identifier: MIT
// The system pointers: the mouse pointer (arrow) and the wait pointer, replaceable by a
// pointer file: an OS/2 pointer (.ptr: monochrome or 16-colour, or a bitmap array of them), an
// Xcursor file, or a picture (.png, .cur, .ico, .xpm, .bmp). A pointer file's hot spot is
// kept; a picture's is the top left for the arrow, the centre for the wait pointer.
//
// A replaced pointer takes effect at once in every window of the program and, for the arrow,
// on the desktop (the X root window); it is kept for the user's X session in a cursor theme
// (pm/pointertheme.h), which the programs started from then on use. Resetting undoes both.
#pragma once
#include <QCursor>
#include <cstdint>

#include "pm/pmdef.h"

constexpr uint32_t SPTR_ARROW = 1;
constexpr uint32_t SPTR_WAIT = 3;

// file nullptr: the system's own pointer again. False when the file is not a picture.
// The arrow becomes the pointer of every window of the program that sets none of its own.
bool WinSetSysPointerData(HWND desktop, uint32_t pointer, const char* file);
// The pointer in use now.
QCursor WinQuerySysPointer(uint32_t pointer);
// True while the pointer is replaced by a file.
bool SysPointerReplaced(uint32_t pointer);
