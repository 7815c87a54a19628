// SPDX-License-Identifier: MIT
#include "pm/pointers.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>
#include <optional>
#include <vector>

#include "pm/pointerfile.h"
#include "pm/pointertheme.h"
#include "pm/x11desktop.h"

namespace {

// Made only once a pointer is replaced: a QCursor may not exist before the application.
struct Replaced {
    // Goes together with cursor: where it is true, cursor holds a value and is dereferenced
    // without another test.
    bool set = false;
    std::optional<QCursor> cursor;
};
Replaced Arrow, Wait;

// Null for a pointer that can't be replaced; the callers test for it.
Replaced* Slot(uint32_t pointer) {
    return pointer == SPTR_ARROW ? &Arrow : pointer == SPTR_WAIT ? &Wait : nullptr;
}

// New windows take the replaced arrow when they first show.
class ArrowApplier : public QObject {
  public:
    // A window that already has a cursor set is left alone. Returning false lets the event go on
    // to the window.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && Arrow.set)
            if (auto* w = qobject_cast<QWidget*>(o);
                w && w->isWindow() && !w->testAttribute(Qt::WA_SetCursor))
                w->setCursor(*Arrow.cursor);
        return false;
    }
};

// Gives the arrow in force to the windows already open. `previous` is the replaced arrow before
// this change, and by it a window we set earlier is told from one with a pointer of its own. Since
// bitmap cursors all share one shape, their pixmaps are compared too.
void ApplyArrow(const std::optional<QCursor>& previous) {
    static ArrowApplier* applier = nullptr;
    if (!applier && qApp) {
        // Made once, at the first call with an application, which then owns it.
        applier = new ArrowApplier;
        applier->setParent(qApp);
        qApp->installEventFilter(applier);
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Leave alone a window with a pointer of its own (the status window's).
        bool ours = previous.has_value() && w->testAttribute(Qt::WA_SetCursor) &&
                    w->cursor().shape() == previous->shape() &&
                    (previous->shape() != Qt::BitmapCursor ||
                     w->cursor().pixmap().cacheKey() == previous->pixmap().cacheKey());
        if (w->testAttribute(Qt::WA_SetCursor) && !ours)
            continue;
        // After a reset Arrow.set is already false, so the windows drop our cursor.
        if (Arrow.set)
            w->setCursor(*Arrow.cursor);
        else
            w->unsetCursor();
    }
}

} // namespace

// Changes the slot first, then the desktop and the session's theme, and the open windows last,
// because ApplyArrow reads the new state from Arrow.
bool WinSetSysPointerData(HWND, uint32_t pointer, const char* file) {
    Replaced* slot = Slot(pointer);
    if (!slot)
        return false;
    // Taken before the slot changes; afterwards the windows carrying the old arrow could no longer
    // be recognised.
    std::optional<QCursor> previous = slot->set ? slot->cursor : std::nullopt;
    ThemePointer which = pointer == SPTR_ARROW ? ThemePointer::Arrow : ThemePointer::Wait;
    host::XDisplay* display = QtXDisplay();
    if (!file) {
        slot->set = false;
        slot->cursor.reset();
        RemoveThemePointer(which, nullptr);
        // The desktop takes the theme's own arrow again (the earlier default theme's).
        if (pointer == SPTR_ARROW)
            host::X11SetRootThemePointer(display, "left_ptr");
    } else {
        std::optional<PointerPicture> picture = ReadPointerFile(
            QString::fromLocal8Bit(file),
            pointer == SPTR_ARROW ? HotSpotFallback::TopLeft : HotSpotFallback::Centre);
        // Nothing has been changed yet, so a file that can't be read leaves the earlier pointer in
        // use.
        if (!picture)
            return false;
        slot->cursor =
            QCursor(QPixmap::fromImage(picture->image), picture->hot.x(), picture->hot.y());
        slot->set = true;
        // The desktop's own pointer at once, and the theme for what starts from now on.
        if (pointer == SPTR_ARROW) {
            QImage argb = picture->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            std::vector<uint32_t> pels;
            pels.reserve(size_t(argb.width()) * argb.height());
            for (int y = 0; y < argb.height(); ++y)
                for (int x = 0; x < argb.width(); ++x)
                    pels.push_back(argb.pixel(x, y));
            host::X11SetRootPointer(display, pels.data(), argb.width(), argb.height(),
                                    picture->hot.x(), picture->hot.y());
        }
        std::string why;
        // A failure here is only logged: the pointer already works in this program, so the call
        // still succeeds.
        if (!SaveThemePointer(which, XcursorFileBytes(*picture), &why))
            qWarning("korvane: the pointer is not kept for the session: %s", why.c_str());
    }
    // The wait pointer isn't pushed to windows; code that wants it asks WinQuerySysPointer.
    if (pointer == SPTR_ARROW && qApp)
        ApplyArrow(previous);
    return true;
}

// An unknown number gets the plain arrow.
QCursor WinQuerySysPointer(uint32_t pointer) {
    Replaced* slot = Slot(pointer);
    if (slot && slot->set)
        return *slot->cursor;
    return QCursor(pointer == SPTR_WAIT ? Qt::WaitCursor : Qt::ArrowCursor);
}

bool SysPointerReplaced(uint32_t pointer) {
    Replaced* slot = Slot(pointer);
    return slot && slot->set;
}
