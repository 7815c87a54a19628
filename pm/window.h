// SPDX-License-Identifier: MIT
// Windows, handles and messages of the Presentation Manager stand-in on Qt.
//
// Every window is a QWidget with a window procedure. Messages are QEvents whose type is the
// message number (system messages 0x0800-0x0FFF, the program's own from 0x1001), so a post
// from any thread is a QCoreApplication::postEvent. Qt's own events (paint, mouse, timer,
// move, close, drop) reach the procedure as the messages the program expects.
#pragma once
#include <QByteArray>
#include <QEvent>
#include <QHash>
#include <QMimeData>
#include <QPoint>
#include <QWidget>

#include "pm/pmdef.h"

class PmEvent : public QEvent {
  public:
    PmEvent(uint32_t msg, MPARAM mp1, MPARAM mp2)
        : QEvent(QEvent::Type(msg)), msg(msg), mp1(mp1), mp2(mp2) {}
    uint32_t msg;
    MPARAM mp1;
    MPARAM mp2;
};

// Handles of windows and menus: small numbers, never reused, valid until the object dies.
HWND RegisterHandle(QObject* object);
void UnregisterHandle(HWND handle);
QObject* ObjectOfHandle(HWND handle);

// Posting is safe from any thread; false when the window does not exist.
bool WinPostMsg(HWND window, uint32_t msg, MPARAM mp1 = 0, MPARAM mp2 = 0);
// Sends on the calling (GUI) thread: the procedure runs before this returns.
MRESULT WinSendMsg(HWND window, uint32_t msg, MPARAM mp1 = 0, MPARAM mp2 = 0);

// The last failure of a window call, as severity << 16 | code.
uint32_t WinGetLastError();

// Packs and unpacks a point in the first message parameter (x low word, y high word).
inline MPARAM MakePointParam(QPoint p) {
    return MPARAM(uint16_t(p.x())) | (MPARAM(uint16_t(p.y())) << 16);
}
inline QPoint PointFromParam(MPARAM mp) {
    return QPoint(int16_t(mp & 0xFFFF), int16_t((mp >> 16) & 0xFFFF));
}

class PmWindow : public QWidget {
    Q_OBJECT
  public:
    explicit PmWindow(QWidget* parent = nullptr);
    ~PmWindow() override;

    HWND Handle() const { return handle_; }
    // The window procedure; what it does not handle goes to DefWindowProc.
    virtual MRESULT WindowProc(uint32_t msg, MPARAM mp1, MPARAM mp2);
    MRESULT DefWindowProc(uint32_t msg, MPARAM mp1, MPARAM mp2);

    // Window timers: WM_TIMER with the timer's id as the first parameter. A precise timer
    // keeps to the millisecond (one meant to fall on a whole second); a coarse one may move by
    // a few percent to share a wake-up with others.
    bool StartTimer(uint32_t id, uint32_t milliseconds, Qt::TimerType type = Qt::CoarseTimer);
    bool StopTimer(uint32_t id);
    bool TimerRunning(uint32_t id) const { return timers_.contains(id); }

    // Presentation parameters. Setting or removing one sends WM_PRESPARAMCHANGED with the
    // attribute; a font parameter also becomes the widget's font.
    void SetPresParam(uint32_t attribute, const void* data, uint32_t size);
    void RemovePresParam(uint32_t attribute);
    // Copies at most size bytes; returns the bytes copied, 0 when the parameter is not set.
    uint32_t QueryPresParam(uint32_t attribute, void* buffer, uint32_t size) const;

    // WM_QUIT to this window ends the application's message loop (the main window);
    // otherwise WM_QUIT closes the window.
    void SetQuitEndsLoop(bool ends) { quitEndsLoop_ = ends; }

    // What a drop on the window does: a colour (Ctrl: the text colour, else the background)
    // or a font string becomes the presentation parameter. False for anything else.
    bool TakeDropped(const QMimeData* data, Qt::KeyboardModifiers modifiers);

  protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    HWND handle_ = 0;
    QHash<uint32_t, int> timers_; // program's id -> Qt's timer id
    QHash<uint32_t, QByteArray> presParams_;
    bool quitEndsLoop_ = false;
    // Mouse clicks: a press and release of one button without a chord in between.
    Qt::MouseButton pressed_ = Qt::NoButton;
    QPoint pressAt_;
    bool chorded_ = false;
};

PmWindow* PmWindowOf(HWND handle);
