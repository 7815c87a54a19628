// SPDX-License-Identifier: MIT
// The status line's characters as glyphs of a fixed-pitch face, looked up once per font, so
// that a paint of a few changed cells draws them without laying text out (itemizing,
// shaping, font matching) every second.
#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRegion>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/appstate.h"

class QPainter;

struct CellGlyphs {
    bool learnt = false;
    QFont font;           // what the glyphs were looked up in
    QRawFont raw;         // the face the layout draws the line's characters in
    bool usable = false;  // every drawn character of the code page is a glyph of raw, as laid out
    bool drawn[256] = {}; // not a control character, which the layout treats apart
    uint32_t glyph[256] = {};
    double advance[256] = {};
    // The full block's ink (or the line's ascent and descent, where more) about the
    // baseline: the bar graphs' runs of blocks are filled over it.
    double blockAbove = 0, blockBelow = 0;
};

// Looks up the glyphs of the code page's characters in font, when it draws them all from
// its own face, one glyph a character, as the text layout does (no fallback face, no
// ligature or other substitution); else the result is not usable.
void LearnCellGlyphs(CellGlyphs& cells, const QFont& font);

// Whether text has only characters DrawCellGlyphs draws.
bool CellGlyphsDraw(const CellGlyphs& cells, const char* text, int length);

// Fills a run of the bar graphs' full blocks from x0 to x1 on the line's baseline as one
// solid rectangle, its edges on whole pixels of the painter's device: glyphs set side by
// side at fractional places leave lighter seams where their edges meet.
void FillBlockRun(QPainter& p, const CellGlyphs& cells, double x0, double x1, double baseline);

// Paints the status line's characters (code page 437, length of them) that rectangle r
// touches (all for an empty r) from box's left edge on the line's baseline above box's
// bottom, in the painter's pen: the cells' glyphs where the face has them all, else the
// laid-out text, and the bar graphs' blocks (bars: where the composition put them, in line
// order) as solid runs. The background is the caller's. One routine for every surface the
// line is shown on.
void PaintLineCells(QPainter& p, const CellGlyphs& cells, const QRectF& box, const char* line,
                    int length, const LineBars& bars, const QRect& r);

// Draws text's characters as the painter's drawText(box, left | bottom | single line, text)
// would: from box's left edge, on the line's baseline above box's bottom.
void DrawCellGlyphs(QPainter& p, const CellGlyphs& cells, const QRectF& box, const char* text,
                    int length);

// The line's cells as images of themselves, each rendered once (by DrawCellGlyphs) for its
// character and where its left edge falls inside a device pixel, for a repaint of changed
// cells that copies pixels instead of drawing: a painter's set-up and the glyphs' drawing
// cost more than the few cells themselves. Only for cells whose ink keeps inside the device
// pixels they cover and never meets a neighbour's in a pixel column they share (the bar
// graphs' blocks, drawn as runs, never count), in a 32-bit image at a whole device pixel
// ratio; else Paint declines and the painter is used. Its copies are then the painter's
// pixels exactly.
class CellImages {
  public:
    // Paints region (line coordinates) of the line (length characters of the code page, box
    // as in PaintLineCells) into image, where the line's origin is at `at` (image's
    // device-independent pixels): the background over region, then the cells it touches.
    // false (nothing painted) where a cell cannot be copied.
    bool Paint(QImage& image, QPoint at, const CellGlyphs& cells, const QRectF& box,
               const char* line, int length, const QRegion& region, QColor fg, QColor bg);

  private:
    struct Cell {
        bool own = false;           // its ink keeps to its own device pixels
        bool leftInk = false;       // inks its first column, where that is shared
        bool rightInk = false;      // its last
        int width = 0;              // of those pixels
        QRect ink;                  // the box of its ink, from its first column
        std::vector<uint32_t> rows; // the pixels of that box
    };
    // The cell for c with its left edge at device x (rendered into scratch_ when new).
    const Cell& CellAt(uint8_t c, double x, double left, QPoint at, const CellGlyphs& cells,
                       const QRectF& box);
    QFont font_;
    QColor fg_, bg_;
    QSize size_;
    QImage::Format format_ = QImage::Format_Invalid;
    double dpr_ = 0, boxTop_ = 0, boxHeight_ = 0;
    QPoint at_;
    QImage scratch_;                    // the background only, between renders
    std::unique_ptr<QPainter> painter_; // on scratch_, kept active: a painter's set-up costs
    std::unordered_map<uint64_t, Cell> made_;
};
