// SPDX-License-Identifier: MIT
// Presentation parameters: font strings ("12.System VIO": point size, a dot, the face name)
// and RGB colours (0x00RRGGBB), and the system's colours and values.
#pragma once
#include <QColor>
#include <QFont>
#include <cstdint>
#include <string>

#include "pm/pmdef.h"

// True for a text of the form "%hu.%s" with a non-empty face name.
bool IsFontPresParam(const char* text);
// The font of a font string. "System VIO" (and the other text-mode faces) is the system's
// fixed-width face: its sizes name character cells rather than points, a cell size + 1
// pixels high, from 10 (size 9 and below) to 19 (size 18 and above). Other faces are taken as
// named, in points, with a fixed-width fallback when the system has no such face. An empty or
// malformed string gives the application's font.
QFont FontFromPresParam(const char* text);

int32_t RgbFromColor(const QColor& color);
QColor ColorFromRgb(int32_t rgb);

// SYSCLR_WINDOW and SYSCLR_WINDOWTEXT from the application's palette, as RGB.
int32_t WinQuerySysColor(int32_t index);
// SV_CXSCREEN, SV_CYSCREEN: the primary screen's size in pixels.
int32_t WinQuerySysValue(int32_t index);
