// SPDX-License-Identifier: MIT
// Help: a help library is a folder of HTML pages, one per panel name (IDM_HELP_INTRO.html,
// ...) and index.html for the contents, shown in a window with the instance's title.
//
// The library "korvane.hlp" is the folder "korvane" under, in this order: $KORVANE_HELP,
// ../share/korvane/help next to the running program, the install data directory.
#pragma once
#include <QMargins>
#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>

#include "pm/pmdef.h"

using HHELP = uintptr_t; // 0 = none

// 0 when the library cannot be found.
HHELP WinCreateHelpInstance(const char* title, const char* library);
bool WinDestroyHelpInstance(HHELP instance);
bool WinAssociateHelpInstance(HHELP instance, HWND window);
// HM_DISPLAY_HELP with HM_PANELNAME; false when the library has no such panel.
bool HelpDisplayPanel(HHELP instance, const char* panelName);
// HM_HELP_CONTENTS.
bool HelpContents(HHELP instance);

// Where the help window's client area goes on a screen's available area so that the window,
// frame included, lies wholly on it: at the wanted size or smaller, its frame at frameTopLeft
// (moved back onto the screen) or in the middle.
QRect HelpWindowPlace(const QRect& available, QSize want, QMargins frame,
                      std::optional<QPoint> frameTopLeft);
