// SPDX-License-Identifier: MIT
#include "core/winutil.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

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
    // Inside the work area: clear of the status line and the desktop's other panels.
    QRect desk = screen->availableGeometry();
    QSize outer = WindowOuterSize(w);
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
    // With its frame, which a window not yet shown does not know; kept inside the work area
    // of the monitor under the pointer (clear of the status line and other panels).
    QSize size = WindowOuterSize(w);
    QScreen* screen = QGuiApplication::screenAt(p);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area =
        screen ? screen->availableGeometry() : QRect(0, 0, AppState.ScreenCx, AppState.ScreenCy);
    int x = std::clamp(p.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    int y = std::clamp(p.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    w->move(x, y);
    w->raise();
}
