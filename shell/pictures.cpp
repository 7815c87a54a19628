#include "shell/pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPolygon>

namespace {

// A status line: a dark strip with three bars of rising height.
QPixmap Emblem() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 32);
    g.setColorAt(0, QColor(0x20, 0x40, 0x80));
    g.setColorAt(1, QColor(0x10, 0x20, 0x40));
    p.setBrush(g);
    p.setPen(QColor(0x80, 0xa0, 0xe0));
    p.drawRoundedRect(1, 1, 30, 30, 4, 4);
    const QColor bars[3] = {QColor(0x40, 0xd0, 0x60), QColor(0xe0, 0xd0, 0x40),
                            QColor(0xe0, 0x50, 0x40)};
    for (int i = 0; i < 3; ++i) {
        int h = 8 + i * 6;
        p.fillRect(6 + i * 8, 26 - h, 5, h, bars[i]);
    }
    p.fillRect(4, 27, 24, 2, QColor(0xc0, 0xc0, 0xc0));
    return pm;
}

} // namespace

QIcon FrameIcon() {
    return QIcon(Emblem());
}

QCursor StatusPointer() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // An arrow pointing down at the line; its tip is the hot spot.
    QPolygon arrow({QPoint(15, 31), QPoint(6, 18), QPoint(12, 18), QPoint(12, 2), QPoint(18, 2),
                    QPoint(18, 18), QPoint(24, 18)});
    p.setBrush(QColor(0x20, 0x40, 0x80));
    p.setPen(QPen(Qt::white, 1.5));
    p.drawPolygon(arrow);
    p.end();
    return QCursor(pm, 15, 31);
}

QPixmap PopupPicture(int width, int height) {
    if (width < 1 || height < 1)
        return QPixmap();
    QPixmap pm(width, height);
    pm.fill(QColor(0x20, 0x40, 0x80));
    QPainter p(&pm);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    int side = height;
    p.drawPixmap(QRect(2, 0, side, side), Emblem());
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(std::max(8, height * 2 / 3));
    p.setFont(f);
    p.drawText(QRect(side + 4, 0, width - side - 6, height), Qt::AlignVCenter | Qt::AlignLeft,
               "Korvane");
    return pm;
}
