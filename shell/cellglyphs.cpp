// SPDX-License-Identifier: MIT
#include "shell/cellglyphs.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "platform/codepage.h"

namespace {

QString CodePageText(const char* text, int length) {
    QString s(length, QChar(' '));
    for (int i = 0; i < length; ++i)
        s[i] = QChar(char16_t(Cp437ToUnicode(uint8_t(text[i]))));
    return s;
}

} // namespace

void LearnCellGlyphs(CellGlyphs& cells, const QFont& font) {
    cells = CellGlyphs{};
    cells.learnt = true;
    cells.font = font;
    QFontMetricsF fm(font);
    for (int b = 0; b < 256; ++b)
        cells.advance[b] = fm.horizontalAdvance(QChar(char16_t(Cp437ToUnicode(uint8_t(b)))));
    const QRectF block = fm.boundingRect(QChar(char16_t(0x2588)));
    cells.blockAbove = std::max(fm.ascent(), -block.top());
    cells.blockBelow = std::max(fm.descent(), block.bottom());
    // All characters laid out in one line, as the line itself is: each must come out as one
    // glyph of one face, at the sum of the advances before it, and be that face's glyph of
    // the character alone.
    char all[256];
    int n = 0;
    for (int b = 1; b < 256; ++b)
        if (Cp437ToUnicode(uint8_t(b)) >= 0x20)
            all[n++] = char(b);
    QTextLayout layout(CodePageText(all, n), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1 || runs[0].glyphIndexes().size() != n)
        return;
    cells.raw = runs[0].rawFont();
    const QList<quint32> glyphs = runs[0].glyphIndexes();
    const QList<QPointF> at = runs[0].positions();
    double x = at[0].x();
    for (int i = 0; i < n; ++i) {
        const uint8_t b = uint8_t(all[i]);
        const quint32 alone =
            cells.raw.glyphIndexesForString(QString(QChar(char16_t(Cp437ToUnicode(b))))).value(0);
        if (glyphs[i] == 0 || glyphs[i] != alone || at[i].x() != x)
            return;
        cells.glyph[b] = glyphs[i];
        cells.drawn[b] = true;
        x += cells.advance[b];
    }
    cells.usable = true;
}

void FillBlockRun(QPainter& p, const CellGlyphs& cells, double x0, double x1, double baseline) {
    const double f = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const double left = std::round(x0 * f) / f, right = std::round(x1 * f) / f;
    const double top = std::floor((baseline - cells.blockAbove) * f) / f;
    const double bottom = std::ceil((baseline + cells.blockBelow) * f) / f;
    p.fillRect(QRectF(left, top, right - left, bottom - top), p.pen().color());
}

void PaintLineCells(QPainter& p, const CellGlyphs& cells, const QRectF& box, const char* line,
                    int length, const QRect& r) {
    int from = 0, to = length;
    double left = 0;
    if (!r.isEmpty()) {
        // The cells r touches, and one more on each side for a glyph's overhang.
        double x = box.left();
        int cell = 0;
        while (cell < to && x + cells.advance[uint8_t(line[cell])] < r.left())
            x += cells.advance[uint8_t(line[cell++])];
        if (cell > 0)
            x -= cells.advance[uint8_t(line[--cell])];
        from = cell;
        left = x - box.left();
        for (; cell < to && x <= r.right(); ++cell)
            x += cells.advance[uint8_t(line[cell])];
        to = std::min(to, cell + 1);
    }
    p.setFont(cells.font);
    QRectF at = box;
    at.setLeft(box.left() + left);
    if (CellGlyphsDraw(cells, line + from, to - from)) {
        DrawCellGlyphs(p, cells, at, line + from, to - from);
    } else {
        int n = to - from;
        while (n > 0 && line[from + n - 1] == ' ')
            --n;
        p.drawText(at, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine | Qt::TextDontClip,
                   CodePageText(line + from, n));
    }
    // The blocks' edges from the same advances the cells were placed by.
    const double baseline = box.top() + box.height() - QFontMetricsF(cells.font).descent();
    double x = at.left();
    for (int i = from; i < to;) {
        if (line[i] != '\xDB') {
            x += cells.advance[uint8_t(line[i++])];
            continue;
        }
        const double x0 = x;
        for (; i < to && line[i] == '\xDB'; ++i)
            x += cells.advance[0xDB];
        FillBlockRun(p, cells, x0, x, baseline);
    }
}

bool CellGlyphsDraw(const CellGlyphs& cells, const char* text, int length) {
    if (!cells.usable)
        return false;
    for (int i = 0; i < length; ++i)
        if (!cells.drawn[uint8_t(text[i])])
            return false;
    return true;
}

void DrawCellGlyphs(QPainter& p, const CellGlyphs& cells, const QRectF& box, const char* text,
                    int length) {
    while (length > 0 && text[length - 1] == ' ')
        --length;
    if (length == 0)
        return;
    // Where the text layout puts a line drawn bottom-aligned in box: from box's left edge,
    // its baseline the face's descent above the bottom.
    const double baseline = box.top() + box.height() - cells.raw.descent();
    double x = box.left();
    QList<quint32> glyphs(length);
    QList<QPointF> at(length);
    for (int i = 0; i < length; ++i) {
        const uint8_t c = uint8_t(text[i]);
        glyphs[i] = cells.glyph[c];
        at[i] = QPointF(x, baseline);
        x += cells.advance[c];
    }
    QGlyphRun run;
    run.setRawFont(cells.raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(at);
    p.drawGlyphRun(QPointF(0, 0), run);
}
