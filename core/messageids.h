// SPDX-License-Identifier: MIT
// The program's own window messages, which the windows of every part post to one another, and
// the one status window command another window sends.
#pragma once
#include <cstdint>

constexpr uint32_t UM_STARTLOG = 0x1001;
constexpr uint32_t UM_STOPLOG = 0x1002;
constexpr uint32_t UM_FONTCHANGED = 0x1003;
constexpr uint32_t UM_COLORSCHANGED = 0x1004;
constexpr uint32_t UM_FINDDONE = 0x1006;
constexpr uint32_t UM_LAYOUT = 0x1007;
constexpr uint32_t UM_PSTATRATE = 0x1008;
constexpr uint32_t UM_TOGGLEREFRESH = 0x1009;

// The status window's Refresh command (its menu item), which the date and time dialog sends
// once it has set the clock.
constexpr uint32_t IDM_REFRESH = 5327;
