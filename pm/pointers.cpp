#include "pm/pointers.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>
#include <optional>

namespace {

// Made only once a pointer is replaced: a QCursor may not exist before the application.
struct Replaced {
    bool set = false;
    std::optional<QCursor> cursor;
};
Replaced Arrow, Wait;

Replaced* Slot(uint32_t pointer) {
    return pointer == SPTR_ARROW ? &Arrow : pointer == SPTR_WAIT ? &Wait : nullptr;
}

// A .cur file names its hot spot in its first directory entry; -1 when it has none.
QPoint CurHotSpot(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QPoint(-1, -1);
    QByteArray head = f.read(14);
    if (head.size() < 14 || head[0] != 0 || head[1] != 0 || head[2] != 2 || head[3] != 0)
        return QPoint(-1, -1);
    auto word = [&](int at) { return int(uint8_t(head[at])) | int(uint8_t(head[at + 1])) << 8; };
    return QPoint(word(10), word(12));
}

// New windows take the replaced arrow when they first show.
class ArrowApplier : public QObject {
  public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show && Arrow.set)
            if (auto* w = qobject_cast<QWidget*>(o);
                w && w->isWindow() && !w->testAttribute(Qt::WA_SetCursor))
                w->setCursor(*Arrow.cursor);
        return false;
    }
};

void ApplyArrow(const std::optional<QCursor>& previous) {
    static ArrowApplier* applier = nullptr;
    if (!applier && qApp) {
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
        if (Arrow.set)
            w->setCursor(*Arrow.cursor);
        else
            w->unsetCursor();
    }
}

} // namespace

bool WinSetSysPointerData(HWND, uint32_t pointer, const char* file) {
    Replaced* slot = Slot(pointer);
    if (!slot)
        return false;
    std::optional<QCursor> previous = slot->set ? slot->cursor : std::nullopt;
    if (!file) {
        slot->set = false;
        slot->cursor.reset();
    } else {
        QString path = QString::fromLocal8Bit(file);
        QImageReader reader(path);
        QImage image = reader.read();
        if (image.isNull())
            return false;
        QPoint hot = CurHotSpot(path);
        if (hot.x() < 0 || hot.x() >= image.width() || hot.y() < 0 || hot.y() >= image.height())
            hot = pointer == SPTR_ARROW ? QPoint(0, 0)
                                        : QPoint(image.width() / 2, image.height() / 2);
        slot->cursor = QCursor(QPixmap::fromImage(image), hot.x(), hot.y());
        slot->set = true;
    }
    if (pointer == SPTR_ARROW && qApp)
        ApplyArrow(previous);
    return true;
}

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
