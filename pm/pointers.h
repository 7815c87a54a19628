// The system pointers: the mouse pointer (arrow) and the wait pointer, replaceable by a
// pointer file (any picture the platform reads: .cur, .ico, .png, .xpm, .bmp; the hot spot of
// a .cur file is kept, other pictures take their centre).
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
