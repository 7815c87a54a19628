// SPDX-License-Identifier: MIT
// The status window: a frame as wide as the screen and one line high showing the status
// line, its creation (the second half of the start-up), painting, sizing and pop-up menu.
#pragma once
#include <QPointer>

#include "pm/frame.h"
#include "pm/window.h"
#include "shell/cellglyphs.h"
#include "shell/linesurface.h"
#include "shell/ticks.h"

#include <QMenu>
#include <QRegion>

class QPainter;

class StatusWindow : public PmWindow {
    Q_OBJECT
  public:
    StatusWindow();
    MRESULT WindowProc(uint32_t msg, MPARAM mp1, MPARAM mp2) override;
    QMenu* PopupMenu() const { return popup_; }
    // Asks for a paint when the line, its colours or its font differ from what was painted:
    // of the changed cells only, when only text changed.
    void LineComposed();
    int Paints() const { return paints_; }
    // Of them, the paints of changed cells copied from their images (CellImages).
    int CopiedPaints() const { return copies_; }
    // The font the line is drawn in: the status font, or where the line is wider than its
    // monitor in it, the largest smaller size of its family at which it fits, down to a
    // legible size (LegibleLinePixels, or the status font's own size where that is smaller).
    QFont LineFont() const { return lineFont_; }
    // Fits LineFont to the line as composed and `width`; with mayGrow false never larger
    // than the size drawn now, so that a field that grows and shrinks by turns does not make
    // the font jump. true when the font changed.
    bool FitLineFont(int width, bool mayGrow);
    // The region the last paint was asked for.
    QRect LastPaintRect() const { return paintRect_; }
    QRegion LastPaintRegion() const { return paintRegion_; }
    // Closing without the question (a signal, the end of the session).
    static void SetEndingWithoutAsking(bool ending);
    static bool EndingWithoutAsking();
    // Shows the line in a surface other than this window (see shell/linesurface.h).
    void SetSurface(LineSurface* surface);

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    // The line as drawn: without the blanks that pad it, in the host's characters.
    static QString LineText(const QByteArray& line);
    void LearnCells();
    // The line's width in LineFont, up to its last character that is not a blank.
    double LineWidth(const char* line) const;
    // Fonts a shorter line (or cut when even the smallest size is too wide): the line as
    // painted, before it is compared with the painted one.
    void FitComposedLine();
    // Monitors added, removed or resized fit the line again, once Qt has settled them.
    void WatchMonitors();
    void Create();
    // The one-second timer, on the wall clock's whole seconds (shell/ticks.h).
    void StartSecondTimer();
    bool secondRepeats_ = false; // it runs every second from a tick on the second
    MinuteWork minuteWork_{0};
    void ShowPopupMenu(QPoint at);
    void PresParamChanged(uint32_t attribute);
    // Paints parts of the line again (empty: all of it), now or at the next turn of the loop;
    // in the surface when the line has one.
    void Repaint(const QRegion& region, bool now);
    // The line's paint (the region asked for is paintRegion_), through whichever painter.
    void PaintLine(QPainter& p);
    // Notes the line, its look and its font as painted.
    void TakeLook();
    // Paints region into the window's backing store and sends it at once, without Qt's
    // repaint of the widget; false where the window is not shown (Qt's paint then).
    bool PaintAtOnce(const QRegion& region);
    LineSurface* surface_ = nullptr;
    QPointer<QMenu> popup_;
    // What the last paint showed: a composition that changes nothing paints nothing.
    QByteArray paintedLine_;
    LineBars paintedBars_; // where paintedLine_'s bar graphs stand
    int32_t paintedFg_ = -1, paintedBg_ = -1;
    QFont paintedFont_;
    QFont lineFont_, lineBase_; // drawn, and the status font it was fitted from
    int paints_ = 0;
    QRect paintRect_;
    QRegion paintRegion_;
    // The advance (and glyph) of each character of the code page in cells_.font.
    CellGlyphs cells_;
    CellImages cellImages_;
    int copies_ = 0;
    bool fixedPitch_ = false;
};

// The smallest pixel size the line's font steps down to (the text-mode face's smallest).
constexpr int LegibleLinePixels = 10;

// Creates the frame and its client (WM_CREATE runs inside) and shows it; sets HwndFrame and
// HwndStatus. Returns the frame.
// With a surface, the line is shown there and the frame stays hidden.
PmFrame* CreateStatusWindow(LineSurface* surface = nullptr);
// Mode 1: detach the frame controls if attached, and size; 2: only size; other: toggle and
// size.
void FitStatusWindow(HWND window, uint32_t mode);
// Repaints the line (the GUI's half of the seam).
void PaintStatusLine(HWND window);
// Installs the window system's functions into the seam and the monitors' sinks.
void InstallGuiSeam();
