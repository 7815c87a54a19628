// SPDX-License-Identifier: MIT
// The frame a window manager puts around a top-level window (title bar and border), so that
// a window can be placed wholly on the screen before it is shown.
#pragma once
#include <QMargins>
#include <QSize>

class QWidget;

// The window's own frame once the window manager has framed it; before that the frame of
// another framed window of the program, else a title bar and a thin border.
QMargins WindowFrameMargins(const QWidget* window);
// The window's size with its frame.
QSize WindowOuterSize(const QWidget* window);
