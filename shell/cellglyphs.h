// SPDX-License-Identifier: MIT
// The status line's characters as glyphs of a fixed-pitch face, looked up once per font, so
// that a paint of a few changed cells draws them without laying text out (itemizing,
// shaping, font matching) every second.
#pragma once
#include <QFont>
#include <QRawFont>
#include <cstdint>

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
// laid-out text, and the bar graphs' blocks as solid runs. The background is the caller's.
// One routine for every surface the line is shown on.
void PaintLineCells(QPainter& p, const CellGlyphs& cells, const QRectF& box, const char* line,
                    int length, const QRect& r);

// Draws text's characters as the painter's drawText(box, left | bottom | single line, text)
// would: from box's left edge, on the line's baseline above box's bottom.
void DrawCellGlyphs(QPainter& p, const CellGlyphs& cells, const QRectF& box, const char* text,
                    int length);
