// SPDX-License-Identifier: MIT
// The ids the list windows share: their common menu items, the list boxes the status colours
// reach only on request, the font dialog's styles and the window messages the list windows
// take from the window system beside the program's own.
#pragma once
#include <cstdint>

#include "pm/pmdef.h"

// Common menu items (the View menu's last item is IDM_CHANGELISTFONT).
constexpr uint32_t IDM_LISTFILE = 5400;
constexpr uint32_t IDM_SAVEAS = 5401;
constexpr uint32_t IDM_PRINTMENU = 5402;
constexpr uint32_t IDM_LISTEDIT = 5403;
constexpr uint32_t IDM_COPY = 5404;
constexpr uint32_t IDM_APPEND = 5405;
constexpr uint32_t IDM_LISTVIEW = 5406;
constexpr uint32_t IDM_LISTACTION = 5407;
constexpr uint32_t IDM_CHANGELISTFONT = 5225;
constexpr uint32_t IDM_PRINTFIRST = 5410; // the first of the six queue items that print
constexpr uint32_t PrintItems = 6;

// List boxes that take the status colours only while PropagateColors is on.
constexpr uint32_t ListBoxIds[] = {1101, 1201, 1301, 1801, 1901};

// Font dialog styles.
constexpr uint32_t FNTS_RESETBUTTON = 0x0020;
constexpr uint32_t FNTS_FIXEDWIDTHONLY = 0x0400;
constexpr uint32_t FNTS_NOSYNTHESIZEDFONTS = 0x1000;

// Window messages of the window system that the list windows handle (numbered as the
// stand-in numbers the system's messages).
constexpr uint32_t WM_ACTIVATE = 0x080D;       // mp1: 1 when activated
constexpr uint32_t WM_CALCVALIDRECTS = 0x082C; // the window's size changed
