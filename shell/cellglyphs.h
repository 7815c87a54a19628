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
    QFont font;          // what the glyphs were looked up in
    QRawFont raw;        // the face the layout draws the line's characters in
    bool usable = false; // every drawn character of the code page is a glyph of raw, as laid out
    bool drawn[256] = {}; // not a control character, which the layout treats apart
    uint32_t glyph[256] = {};
    double advance[256] = {};
};

// Looks up the glyphs of the code page's characters in font, when it draws them all from
// its own face, one glyph a character, as the text layout does (no fallback face, no
// ligature or other substitution); else the result is not usable.
void LearnCellGlyphs(CellGlyphs& cells, const QFont& font);

// Whether text has only characters DrawCellGlyphs draws.
bool CellGlyphsDraw(const CellGlyphs& cells, const char* text, int length);

// Draws text's characters as the painter's drawText(box, left | bottom | single line, text)
// would: from box's left edge, on the line's baseline above box's bottom.
void DrawCellGlyphs(QPainter& p, const CellGlyphs& cells, const QRectF& box, const char* text,
                    int length);
