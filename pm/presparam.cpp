// SPDX-License-Identifier: MIT
#include "pm/presparam.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPalette>
#include <QScreen>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsTextModeFace(const QString& face) {
    return face.compare("System VIO", Qt::CaseInsensitive) == 0 ||
           face.compare("System Monospaced", Qt::CaseInsensitive) == 0;
}

QFont FixedFont() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    return f;
}

} // namespace

bool IsFontPresParam(const char* text) {
    if (!text || !isdigit(static_cast<unsigned char>(*text)))
        return false;
    const char* p = text;
    while (isdigit(static_cast<unsigned char>(*p)))
        ++p;
    return *p == '.' && p[1] != 0 && p - text <= 5;
}

QFont FontFromPresParam(const char* text) {
    if (!IsFontPresParam(text))
        return QApplication::font();
    int size = atoi(text);
    QString face = QString::fromUtf8(strchr(text, '.') + 1).trimmed();
    if (IsTextModeFace(face)) {
        QFont f = FixedFont();
        // A cell size + 1 pixels high, 10 to 19: the default sizes (12 on a 1024-pixel
        // screen, 14 above) give cells of 8 and 9 pixels, so a line with every monitor on
        // (about 120 characters) still spans no more than the screen.
        f.setPixelSize(std::clamp(size + 1, 10, 19));
        return f;
    }
    QFont f(face);
    if (size > 0)
        f.setPointSize(size);
    if (!QFontInfo(f).exactMatch() &&
        QFontInfo(f).family().compare(face, Qt::CaseInsensitive) != 0) {
        // A face the system lacks: keep the size, take the fixed-width face.
        QFont fixed = FixedFont();
        if (size > 0)
            fixed.setPointSize(size);
        return fixed;
    }
    return f;
}

int32_t RgbFromColor(const QColor& color) {
    return int32_t((color.red() << 16) | (color.green() << 8) | color.blue());
}

QColor ColorFromRgb(int32_t rgb) {
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

int32_t WinQuerySysColor(int32_t index) {
    QPalette p = QApplication::palette();
    switch (index) {
    case SYSCLR_WINDOW:
        return RgbFromColor(p.color(QPalette::Active, QPalette::Base));
    case SYSCLR_WINDOWTEXT:
        return RgbFromColor(p.color(QPalette::Active, QPalette::Text));
    default:
        return 0;
    }
}

int32_t WinQuerySysValue(int32_t index) {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return 0;
    switch (index) {
    case SV_CXSCREEN:
        return s->geometry().width();
    case SV_CYSCREEN:
        return s->geometry().height();
    default:
        return 0;
    }
}
