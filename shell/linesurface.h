// SPDX-License-Identifier: MIT
// Where the status line is shown when it is not its own Qt window (a Wayland layer surface):
// the status window still paints it, through its one paint routine, into the surface's
// buffers, and hands it the pop-up menu and the toggle.
#pragma once
#include <memory>

class QMenu;
class QPoint;
class QRegion;
class QWidget;

class LineSurface {
  public:
    virtual ~LineSurface() = default;
    // The widget whose paint routine paints the line (the status window's client).
    virtual void Attach(QWidget* line) = 0;
    // Paints these parts of the line (widget coordinates) and shows them.
    virtual void Paint(const QRegion& region) = 0;
    // Opens the pop-up menu at a point of the line.
    virtual void ShowMenu(QMenu* menu, QPoint at) = 0;
    // Both buttons: the line moves to the other edge, then to the next output.
    virtual void Toggle() = 0;
};

// The layer surface where the compositor offers it, else nullptr (the line is a window).
std::unique_ptr<LineSurface> ChooseLineSurface();

// Before the toolkit starts: on a Wayland compositor without the layer shell (GNOME,
// weston) the line can only be kept above other windows as an X dock, so the toolkit is
// sent to XWayland where there is one and the user chose no platform.
void ChooseToolkitPlatform();
