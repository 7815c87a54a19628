// SPDX-License-Identifier: MIT
#include "shell/pictures.h"

#include <QPainter>
#include <QPolygon>

#include "shell/resource.h"

namespace {

// The 16 colours every picture is drawn in; painting without antialiasing keeps them exact.
enum Vga : QRgb {
    Black = 0xff000000,
    DarkBlue = 0xff000080,
    DarkGreen = 0xff008000,
    DarkCyan = 0xff008080,
    DarkRed = 0xff800000,
    DarkGray = 0xff808080,
    LightGray = 0xffc0c0c0,
    Blue = 0xff0000ff,
    Green = 0xff00ff00,
    Cyan = 0xff00ffff,
    Red = 0xffff0000,
    Yellow = 0xffffff00,
    White = 0xffffffff,
};

QImage Canvas(int side) {
    QImage img(side, side, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

void Box(QPainter& p, int x, int y, int w, int h, QRgb fill, QRgb edge) {
    p.fillRect(x, y, w, h, QColor::fromRgb(edge));
    p.fillRect(x + 1, y + 1, w - 2, h - 2, QColor::fromRgb(fill));
}

void Shape(QPainter& p, const QPolygon& poly, QRgb fill, QRgb edge) {
    p.setPen(QColor::fromRgb(edge));
    p.setBrush(QColor::fromRgb(fill));
    p.drawPolygon(poly);
}

// Three bars of rising height, the status line's load meters; their feet on `base`.
void Bars(QPainter& p, int x, int base, int width, int step) {
    const QRgb colours[3] = {Green, Yellow, Red};
    for (int i = 0; i < 3; ++i) {
        int h = step * (i + 2);
        Box(p, x + i * (width + 2), base - h, width, h, colours[i], Black);
    }
}

// 1: a monitor whose screen shows a status strip over three load bars.
QImage FramePicture() {
    QImage img = Canvas(32);
    QPainter p(&img);
    Box(p, 1, 2, 30, 23, LightGray, Black);         // the case
    Box(p, 4, 5, 24, 17, DarkBlue, DarkGray);       // the screen
    p.fillRect(5, 6, 22, 3, QColor::fromRgb(Cyan)); // the status line across its top
    for (int x = 10; x < 27; x += 6)
        p.fillRect(x, 6, 1, 3, QColor::fromRgb(DarkBlue));
    Bars(p, 8, 21, 4, 3);
    p.fillRect(26, 22, 2, 1, QColor::fromRgb(Green)); // power light
    Box(p, 12, 25, 8, 3, DarkGray, Black);            // neck
    Box(p, 7, 27, 18, 3, LightGray, Black);           // foot
    return img;
}

// 4900: a settings panel, two of its three monitors ticked.
QImage OptionsPicture() {
    QImage img = Canvas(32);
    QPainter p(&img);
    Box(p, 2, 2, 28, 28, LightGray, Black);
    p.fillRect(3, 3, 26, 5, QColor::fromRgb(DarkBlue)); // title bar
    p.fillRect(25, 4, 3, 3, QColor::fromRgb(LightGray));
    const bool ticked[3] = {true, false, true};
    for (int row = 0; row < 3; ++row) {
        int y = 11 + row * 6;
        Box(p, 6, y, 5, 5, White, Black);
        if (ticked[row]) {
            p.setPen(QColor::fromRgb(DarkGreen));
            p.drawLine(7, y + 2, 8, y + 3);
            p.drawLine(8, y + 3, 10, y);
        }
        p.fillRect(13, y + 2, row == 1 ? 9 : 14, 1, QColor::fromRgb(DarkGray));
    }
    return img;
}

// 4901: the product's mark, a K on a tile above the three load bars.
QImage ProductPicture() {
    QImage img = Canvas(32);
    QPainter p(&img);
    Box(p, 1, 1, 30, 30, DarkBlue, White);
    p.fillRect(7, 4, 5, 17, QColor::fromRgb(Yellow)); // the K's stem
    Shape(p, QPolygon({QPoint(12, 12), QPoint(20, 4), QPoint(25, 4), QPoint(15, 13)}), Yellow,
          Yellow);
    Shape(p, QPolygon({QPoint(14, 12), QPoint(25, 20), QPoint(20, 20), QPoint(12, 14)}), Yellow,
          Yellow);
    p.fillRect(4, 22, 24, 1, QColor::fromRgb(Cyan));
    Bars(p, 9, 29, 3, 1);
    return img;
}

// 4910: a window going down onto the task bar.
QImage MinimizePicture() {
    QImage img = Canvas(16);
    QPainter p(&img);
    Shape(p,
          QPolygon({QPoint(3, 3), QPoint(12, 3), QPoint(12, 6), QPoint(15, 6), QPoint(8, 11),
                    QPoint(7, 11), QPoint(0, 6), QPoint(3, 6)}),
          DarkBlue, Black);
    p.fillRect(1, 13, 14, 2, QColor::fromRgb(Black));
    return img;
}

// 4911: a window back up at full size.
QImage RestorePicture() {
    QImage img = Canvas(16);
    QPainter p(&img);
    Box(p, 1, 2, 14, 12, White, Black);
    p.fillRect(2, 3, 12, 3, QColor::fromRgb(DarkBlue));
    p.fillRect(11, 4, 2, 1, QColor::fromRgb(White));
    Shape(p, QPolygon({QPoint(8, 7), QPoint(11, 11), QPoint(5, 11)}), DarkCyan, DarkCyan);
    return img;
}

// 9900: an arrow pointing down at the line, white with a black edge so that it shows on any
// colour; the hot spot is its tip, x 15 on the bottom row.
QImage PointerPicture() {
    QImage img = Canvas(32);
    QPainter p(&img);
    Shape(p,
          QPolygon({QPoint(15, 31), QPoint(6, 22), QPoint(12, 22), QPoint(12, 1), QPoint(18, 1),
                    QPoint(18, 22), QPoint(24, 22)}),
          White, Black);
    p.fillRect(14, 3, 3, 18, QColor::fromRgb(DarkBlue)); // a status-line blue core
    return img;
}

// 9902: a strip of status fields between two rules; it is made of horizontal runs, so that
// stretched to the menu's width it still reads as a status line.
QImage PopupBitmapPicture() {
    QImage img = Canvas(32);
    img.fill(QColor::fromRgb(DarkBlue));
    QPainter p(&img);
    p.fillRect(0, 4, 32, 1, QColor::fromRgb(Cyan));
    p.fillRect(0, 27, 32, 1, QColor::fromRgb(Cyan));
    p.fillRect(1, 10, 30, 12, QColor::fromRgb(Black));
    const QRgb fields[5] = {Cyan, Green, Yellow, Green, Red};
    // 24 pels of fields and 4 bars from x 2 end at x 29: inside the black frame (1 to 30).
    const int widths[5] = {7, 5, 4, 5, 3};
    int x = 2;
    for (int i = 0; i < 5; ++i) {
        p.fillRect(x, 12, widths[i], 8, QColor::fromRgb(fields[i]));
        x += widths[i];
        if (i < 4)
            p.fillRect(x++, 11, 1, 10, QColor::fromRgb(LightGray)); // the separator bar
    }
    p.fillRect(2, 7, 10, 1, QColor::fromRgb(Blue));
    p.fillRect(2, 24, 10, 1, QColor::fromRgb(Blue));
    p.fillRect(20, 24, 10, 1, QColor::fromRgb(DarkRed));
    return img;
}

} // namespace

QImage LoadPicture(uint32_t id) {
    switch (id) {
    case ID_FRAME:
        return FramePicture();
    case ID_OPTIONSICON:
        return OptionsPicture();
    case ID_PRODINFOICON:
        return ProductPicture();
    case ID_MINIMIZEBITMAP:
        return MinimizePicture();
    case ID_RESTOREBITMAP:
        return RestorePicture();
    case ID_STATUSPOINTER:
        return PointerPicture();
    case ID_POPUPBITMAP:
        return PopupBitmapPicture();
    default:
        return QImage();
    }
}

QPixmap PicturePixmap(uint32_t id) {
    return QPixmap::fromImage(LoadPicture(id));
}

QIcon FrameIcon() {
    return QIcon(PicturePixmap(ID_FRAME));
}

QCursor StatusPointer() {
    constexpr int HotX = 15, HotYFromBottom = 0;
    QImage img = LoadPicture(ID_STATUSPOINTER);
    // Qt counts the hot spot's row from the top.
    return QCursor(QPixmap::fromImage(img), HotX, img.height() - 1 - HotYFromBottom);
}

QPixmap PopupPicture(int width, int height) {
    if (width < 1 || height < 1)
        return QPixmap();
    return QPixmap::fromImage(
        LoadPicture(ID_POPUPBITMAP)
            .scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}
