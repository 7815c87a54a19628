// SPDX-License-Identifier: MIT
#include "pm/windowframe.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

namespace {

// Measures a window's frame as the difference between frameGeometry() and geometry(), which are
// equal while no frame is known; WindowFrameMargins() falls back from the window itself to another
// framed one, then to an estimate.
bool Framed(const QWidget* w) {
    return w->isVisible() && w->frameGeometry() != w->geometry();
}

QMargins Margins(const QWidget* w) {
    const QRect f = w->frameGeometry(), g = w->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                    f.bottom() - g.bottom());
}

} // namespace

QMargins WindowFrameMargins(const QWidget* window) {
    if (Framed(window))
        return Margins(window);
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != window && other->windowType() != Qt::Popup &&
            other->windowType() != Qt::ToolTip && Framed(other))
            return Margins(other);
    // Nothing is framed yet, so the style's title bar height stands in: a height of 24 gives a top
    // margin of 28.
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    return QMargins(4, title + 4, 4, 4);
}

QSize WindowOuterSize(const QWidget* window) {
    return window->size().grownBy(WindowFrameMargins(window));
}
