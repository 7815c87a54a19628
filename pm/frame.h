// SPDX-License-Identifier: MIT
// The frame window: a top-level window around a client, with frame controls of its own
// (system menu, title bar, minimize button) above the client and a one-pixel border. The
// controls can be detached and brought back; the window manager adds no decoration, so the
// bare client line is all that shows when they are detached.
#pragma once
#include <QKeySequence>
#include <QPointer>
#include <QWidget>

#include "pm/pmdef.h"

class QLabel;
class QMenu;
class QScreen;
class QToolButton;
class PmWindow;

// Frame control ids.
constexpr uint32_t FID_SYSMENU = 0x8002;
constexpr uint32_t FID_TITLEBAR = 0x8003;
constexpr uint32_t FID_MINMAX = 0x8004;
constexpr uint32_t FID_CLIENT = 0x8008;

// System menu commands (handled by the frame itself).
constexpr uint32_t SC_MOVE = 0x8001;
constexpr uint32_t SC_MINIMIZE = 0x8002;
constexpr uint32_t SC_CLOSE = 0x8004;
constexpr uint32_t SC_RESTORE = 0x8008;

// The edge of its monitor a panel stands on, whose room it keeps free.
enum class PanelEdge { None, Top, Bottom };

// A window position as the program stores it.
struct PmSwp {
    uint32_t fl = 0; // SWP_MINIMIZE or SWP_MAXIMIZE when the window is so
    int32_t cy = 0, cx = 0, y = 0, x = 0;
};

class PmFrame : public QWidget {
    Q_OBJECT
  public:
    // flags: FCF_* of the frame controls wanted. The client becomes the frame's child.
    PmFrame(const QString& title, uint32_t flags, PmWindow* client);
    ~PmFrame() override;

    HWND Handle() const { return handle_; }
    PmWindow* Client() const { return client_; }
    QMenu* SystemMenu() const { return sysMenu_; }

    // The frame controls attached (shown) or detached (hidden).
    void SetControlsAttached(bool attached);
    // The frame rectangle for a client rectangle, with the controls as they are now.
    QRect CalcFrameRect(const QRect& client) const;
    // Moves and sizes the frame (screen coordinates, origin top left).
    void SetFramePos(int x, int y, int cx, int cy);
    PmSwp QuerySwp() const;

    // A panel of the desktop (dock true: a dock on every desktop, above the other windows,
    // keeping the room of its height free along `edge` of `monitor`) or an ordinary window
    // again. Under an X window manager only; elsewhere nothing but remembered. A window that
    // is shown is withdrawn and mapped again for a change of kind, since window managers
    // read a window's type only when it maps: the change is done once the manager has let
    // it go (PanelSettled() tells when).
    void SetPanel(bool dock, PanelEdge edge, QScreen* monitor);
    bool Panel() const { return dock_; }
    bool PanelSettled() const { return !switching_; }

    // An accelerator: the key posts WM_COMMAND id to the client.
    void AddAccelerator(const QKeySequence& key, uint32_t id);

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void Layout();
    void ShowSystemMenuIcon();
    // The strut of the panel as it stands, in the root window's pixels.
    void ApplyStrut();
    void FinishPanelSwitch(int tries);
    int TitleHeight() const;

    HWND handle_ = 0;
    uint32_t flags_;
    PmWindow* client_;
    QWidget* titleRow_ = nullptr;
    QToolButton* sysButton_ = nullptr;
    QLabel* titleBar_ = nullptr;
    QToolButton* minButton_ = nullptr;
    QMenu* sysMenu_ = nullptr;
    bool attached_ = true;
    bool dock_ = false;      // the kind asked for last
    bool switching_ = false; // withdrawn, waiting for the window manager to let it go
    PanelEdge edge_ = PanelEdge::None;
    QPointer<QScreen> monitor_;
};

// Destroys a frame or window: WM_DESTROY to its client first, then the widgets.
bool WinDestroyWindow(HWND window);
