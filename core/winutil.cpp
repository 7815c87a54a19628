// SPDX-License-Identifier: MIT
#include "core/winutil.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "core/appstate.h"
#include "pm/window.h"
#include "pm/windowframe.h"

namespace {

// Climbs from a child widget to its top-level window, so callers move the whole window. Null when
// the handle belongs to no widget.
QWidget* TopLevel(HWND window) {
    auto* w = qobject_cast<QWidget*>(ObjectOfHandle(window));
    return w ? w->window() : nullptr;
}

} // namespace

HSWITCH AddSwitchEntry(HWND window, const char* title) {
    return WinAddSwitchEntry(window, title);
}

void CenterWindow(HWND window) {
    QWidget* w = TopLevel(window);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!w || !screen)
        return;
    QRect desk = screen->geometry();
    QSize outer = WindowOuterSize(w);
    // Half the spare width, counted from the desktop's left edge: a 800 wide window on a 1920 wide
    // desktop starts at 560.
    int x = desk.left() + (desk.width() - outer.width()) / 2;
    int y = desk.top() + (desk.height() - outer.height()) / 2;
    w->move(x, y);
    w->raise();
}

void PlaceAtPointer(HWND window) {
    QWidget* w = TopLevel(window);
    if (!w)
        return;
    QPoint p = WinQueryPointerPos();
    // With its frame, which a window not yet shown does not know.
    QSize size = WindowOuterSize(w);
    uint32_t x = uint32_t(p.x()), y = uint32_t(p.y());
    // With a 1920 wide screen, a pointer at 1800 and a 400 wide window, 2200 is too far, so x
    // becomes 1520. The height is treated the same way.
    if (x + uint32_t(size.width()) > uint32_t(AppState.ScreenCx))
        x = uint32_t(AppState.ScreenCx - size.width());
    if (y + uint32_t(size.height()) > uint32_t(AppState.ScreenCy))
        y = uint32_t(AppState.ScreenCy - size.height());
    w->move(int(x), int(y));
    w->raise();
}
