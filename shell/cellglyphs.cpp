// SPDX-License-Identifier: MIT
#include "shell/cellglyphs.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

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
                    int length, const LineBars& bars, const QRect& r) {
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
    int i = from;
    for (int k = 0; k < bars.count; ++k) {
        const int first = std::max(int(bars.run[k].first), from);
        const int end = std::min(int(bars.run[k].end), to);
        if (first >= end)
            continue;
        for (; i < first; ++i)
            x += cells.advance[uint8_t(line[i])];
        const double x0 = x;
        for (; i < end; ++i)
            x += cells.advance[uint8_t(line[i])];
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

namespace {

// A bound on the images kept (the ink's box, about 0.2 kB at 12 pixels): the line's
// changing figures need a few hundred; past it they are made again.
constexpr size_t MostCellImages = 2048;
// The most cells one paint copies.
constexpr size_t MostCellsCopied = 48;

bool PixelsOf32Bits(QImage::Format f) {
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32_Premultiplied ||
           f == QImage::Format_ARGB32;
}

} // namespace

const CellImages::Cell& CellImages::CellAt(uint8_t c, double x, double left, QPoint at,
                                           const CellGlyphs& cells, const QRectF& box) {
    const double phase = x - std::floor(x);
    uint64_t bits;
    static_assert(sizeof bits == sizeof phase);
    memcpy(&bits, &phase, sizeof bits);
    const uint64_t key = (bits & ~uint64_t(0xFF)) | c; // a double's lowest bits: none here
    auto found = made_.find(key);
    if (found != made_.end())
        return found->second;
    Cell& cell = made_[key];
    const int dpr = int(dpr_);
    const double right = x + cells.advance[c] * dpr;
    const int from = int(std::floor(x)), to = int(std::ceil(right));
    const uint32_t bg = bg_.rgba();
    // The glyph's ink as the face gives it, a few pixels wider for its smoothing: what the
    // scratch image is searched over. A glyph reaching more than its cell's width beyond
    // the cell is never copied (nor searched for).
    const QRectF ink = cells.raw.boundingRect(cells.glyph[c]);
    const double reach = std::max(-ink.left(), ink.right() - cells.advance[c]);
    cell.own = to > from && reach < cells.advance[c];
    cell.width = std::max(0, to - from);
    if (!cell.own)
        return cell;
    if (!painter_) {
        painter_ = std::make_unique<QPainter>(&scratch_);
        painter_->translate(at);
        painter_->setPen(fg_);
    }
    QRectF one = box;
    one.setLeft(box.left() + left);
    const char ch = char(c);
    DrawCellGlyphs(*painter_, cells, one, &ch, 1);
    // Where the glyph inked: inside [from, to) it is the cell's (the edge columns, shared
    // with a neighbour where the edge falls inside a pixel, noted); anywhere else it would
    // reach past a neighbour, and the cell is drawn by the painter. The painter stays
    // active on the scratch image: its pixels are read as the raster engine left them.
    const int margin = int(std::ceil(cells.advance[c] * dpr)) + 2;
    const int scanFrom = std::max(0, from - margin);
    const int scanTo = std::min(scratch_.width(), to + margin);
    int left0 = to, right0 = from, top0 = scratch_.height(), bottom0 = 0; // the ink's box
    for (int y = 0; y < scratch_.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(scratch_.constScanLine(y));
        for (int px = scanFrom; px < scanTo; ++px) {
            if (row[px] == bg)
                continue;
            if (px < from || px >= to) {
                cell.own = false;
                continue;
            }
            left0 = std::min(left0, px);
            right0 = std::max(right0, px + 1);
            top0 = std::min(top0, y);
            bottom0 = std::max(bottom0, y + 1);
            cell.leftInk |= px == from && x != from;
            cell.rightInk |= px == to - 1 && right != to;
        }
    }
    // Only the ink's box is kept: the paint fills the background first.
    if (cell.own && right0 > left0) {
        cell.ink = QRect(left0 - from, top0, right0 - left0, bottom0 - top0);
        cell.rows.resize(size_t(cell.ink.width()) * size_t(cell.ink.height()));
        for (int y = 0; y < cell.ink.height(); ++y)
            memcpy(cell.rows.data() + size_t(y) * size_t(cell.ink.width()),
                   reinterpret_cast<const uint32_t*>(scratch_.constScanLine(top0 + y)) + left0,
                   size_t(cell.ink.width()) * sizeof(uint32_t));
    }
    for (int y = 0; y < scratch_.height(); ++y)
        std::fill_n(reinterpret_cast<uint32_t*>(scratch_.scanLine(y)) + scanFrom, scanTo - scanFrom,
                    bg);
    return cell;
}

bool CellImages::Paint(QImage& image, QPoint at, const CellGlyphs& cells, const QRectF& box,
                       const char* line, int length, const QRegion& region, QColor fg, QColor bg) {
    const double dpr = image.devicePixelRatio();
    if (!cells.usable || !PixelsOf32Bits(image.format()) || dpr != std::floor(dpr) || dpr < 1 ||
        fg.alpha() != 255 || bg.alpha() != 255)
        return false;
    if (font_ != cells.font || fg_ != fg || bg_ != bg || size_ != image.size() ||
        format_ != image.format() || dpr_ != dpr || at_ != at || boxTop_ != box.top() ||
        boxHeight_ != box.height()) {
        made_.clear();
        font_ = cells.font;
        fg_ = fg;
        bg_ = bg;
        size_ = image.size();
        format_ = image.format();
        dpr_ = dpr;
        at_ = at;
        boxTop_ = box.top();
        boxHeight_ = box.height();
        painter_.reset();
        scratch_ = QImage(image.size(), image.format());
        scratch_.setDevicePixelRatio(dpr);
        scratch_.fill(bg);
    }
    // Emptied only here: the cells a paint looks up stay where they are until it ends.
    if (made_.size() >= MostCellImages)
        made_.clear();
    const int k = int(dpr);
    // Every cell each rectangle touches (as PaintLineCells draws them), each one copied.
    struct Copy {
        const Cell* cell;
        int x;    // device column of its first pixel
        int skip; // its first columns left as its neighbour made them
        QRect r;  // the device rectangle it is clipped to
    };
    std::vector<Copy> copies;
    copies.reserve(MostCellsCopied);
    std::vector<QRect> fills;
    for (const QRect& r : region) {
        const QRect d(QPoint((at.x() + r.left()) * k, (at.y() + r.top()) * k),
                      QSize(r.width() * k, r.height() * k));
        if (!QRect(QPoint(), image.size()).contains(d))
            return false;
        fills.push_back(d);
        double x = box.left();
        int i = 0;
        while (i < length && x + cells.advance[uint8_t(line[i])] < r.left())
            x += cells.advance[uint8_t(line[i++])];
        if (i > 0)
            x -= cells.advance[uint8_t(line[--i])];
        int to = i;
        for (double e = x; to < length && e <= r.right(); ++to)
            e += cells.advance[uint8_t(line[to])];
        to = std::min(length, to + 1);
        const Cell* before = nullptr;
        int beforeX = 0;
        for (; i < to; ++i) {
            const uint8_t c = uint8_t(line[i]);
            if (!cells.drawn[c] || c == 0xDB)
                return false;
            // A paint of many cells (the text moved behind a change) is rare, and would
            // fill the images with places seen once: the painter draws it.
            if (copies.size() >= MostCellsCopied)
                return false;
            const double dx = (at.x() + x) * k;
            const Cell& cell = CellAt(c, dx, x - box.left(), at, cells, box);
            if (!cell.own)
                return false;
            int x0 = int(std::floor(dx)), skip = 0;
            // A pixel column two cells share shows the one glyph that inks it (the other's
            // leaves it as it is); where both do, the painter blends them.
            if (before && beforeX + before->width - 1 == x0) {
                if (before->rightInk && cell.leftInk)
                    return false;
                skip = cell.leftInk ? 0 : 1;
            }
            copies.push_back({&cell, x0, skip, d});
            before = &cell;
            beforeX = x0;
            x += cells.advance[c];
        }
    }
    const uint32_t fill = bg.rgba();
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (const QRect& d : fills)
        for (int y = d.top(); y <= d.bottom(); ++y)
            std::fill_n(reinterpret_cast<uint32_t*>(bits + y * stride) + d.left(), d.width(), fill);
    for (const Copy& c : copies) {
        const QRect ink = c.cell->ink.translated(c.x, 0);
        const int x0 = std::max({c.x + c.skip, c.r.left(), ink.left()});
        const int x1 = std::min({c.x + c.cell->width, c.r.right() + 1, ink.right() + 1});
        const int y0 = std::max(c.r.top(), ink.top()), y1 = std::min(c.r.bottom(), ink.bottom());
        if (x1 <= x0)
            continue;
        for (int y = y0; y <= y1; ++y)
            memcpy(reinterpret_cast<uint32_t*>(bits + y * stride) + x0,
                   c.cell->rows.data() + size_t(y - ink.top()) * size_t(ink.width()) +
                       size_t(x0 - ink.left()),
                   size_t(x1 - x0) * sizeof(uint32_t));
    }
    return true;
}
