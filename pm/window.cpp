// SPDX-License-Identifier: MIT
#include "pm/window.h"

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTimerEvent>
#include <atomic>
#include <cstring>
#include <unordered_map>

#include "platform/handletable.h"
#include "pm/presparam.h"

namespace {

// Handle table: a post from another thread looks its window up under the lock, and a window
// leaves the table (under the lock) before it dies, so a post never reaches a dead object.
// Handles are given from 0x100: below are the desktop, the object window and the like.
HandleTable<HWND, QObject*> Objects(0x100);
std::unordered_map<const QObject*, HWND> Handles; // the way back; guarded by Objects' lock

std::atomic<uint32_t> LastError{0};

} // namespace

// Lookup and insertion share one lock, so an object registered twice, even from two threads, keeps
// its first handle.
HWND RegisterHandle(QObject* object) {
    auto table = Objects.Lock();
    auto found = Handles.find(object);
    if (found != Handles.end())
        return found->second;
    HWND h = table.Add(object);
    Handles[object] = h;
    return h;
}

// The reverse entry must go too: a new object allocated at the same address would otherwise get
// the dead one's handle from RegisterHandle(). An unknown handle changes nothing.
void UnregisterHandle(HWND handle) {
    auto table = Objects.Lock();
    if (std::optional<QObject*> object = table.Take(handle))
        Handles.erase(*object);
}

QObject* ObjectOfHandle(HWND handle) {
    return Objects.Copy(handle).value_or(nullptr);
}

PmWindow* PmWindowOf(HWND handle) {
    return qobject_cast<PmWindow*>(ObjectOfHandle(handle));
}

bool WinPostMsg(HWND window, uint32_t msg, MPARAM mp1, MPARAM mp2) {
    auto table = Objects.Lock();
    QObject** object = table.Find(window);
    if (!object) {
        LastError = (SEVERITY_ERROR << 16) | 0x1001; // invalid window handle
        return false;
    }
    // The lock is still held here, so UnregisterHandle() on another thread waits until the event
    // is queued. Qt owns the event from now on and deletes it.
    QCoreApplication::postEvent(*object, new PmEvent(msg, mp1, mp2));
    return true;
}

MRESULT WinSendMsg(HWND window, uint32_t msg, MPARAM mp1, MPARAM mp2) {
    PmWindow* w = PmWindowOf(window);
    if (!w) {
        // An object that is no PmWindow gets the message as an event, handled before sendEvent()
        // returns, so the event may live on the stack. No answer comes back this way, hence the 0.
        if (QObject* o = ObjectOfHandle(window)) {
            PmEvent e(msg, mp1, mp2);
            QCoreApplication::sendEvent(o, &e);
        }
        return 0;
    }
    return w->WindowProc(msg, mp1, mp2);
}

uint32_t WinGetLastError() {
    return LastError.exchange(0);
}

PmWindow::PmWindow(QWidget* parent) : QWidget(parent) {
    handle_ = RegisterHandle(this);
    setAcceptDrops(true);
    // Without tracking, Qt reports moves only while a button is down, and WM_MOUSEMOVE would be
    // missing in between.
    setMouseTracking(true);
}

PmWindow::~PmWindow() {
    UnregisterHandle(handle_);
}

MRESULT PmWindow::WindowProc(uint32_t msg, MPARAM mp1, MPARAM mp2) {
    return DefWindowProc(msg, mp1, mp2);
}

MRESULT PmWindow::DefWindowProc(uint32_t msg, MPARAM, MPARAM) {
    switch (msg) {
    case WM_QUIT:
        if (quitEndsLoop_)
            QCoreApplication::exit(0);
        else
            window()->close();
        return 0;
    case WM_CLOSE:
        window()->close();
        return 0;
    default:
        return 0;
    }
}

bool PmWindow::event(QEvent* e) {
    uint32_t type = uint32_t(e->type());
    // The range test spares Qt's ordinary events the cast; the cast then tells a PmEvent from
    // another user event numbered in the same range. The procedure's result is dropped, as a
    // poster does not wait for one.
    if (type >= WM_SYSTEM_FIRST && type <= QEvent::MaxUser) {
        if (auto* pe = dynamic_cast<PmEvent*>(e)) {
            WindowProc(pe->msg, pe->mp1, pe->mp2);
            return true;
        }
    }
    return QWidget::event(e);
}

void PmWindow::paintEvent(QPaintEvent*) {
    WindowProc(WM_PAINT, 0, 0);
}

void PmWindow::mousePressEvent(QMouseEvent* e) {
    Qt::MouseButtons both = Qt::LeftButton | Qt::RightButton;
    if ((e->buttons() & both) == both) {
        // Both buttons down at once: a chord, and no click of either.
        if (!chorded_) {
            chorded_ = true;
            WindowProc(WM_CHORD, MakePointParam(e->position().toPoint()), 0);
        }
        return;
    }
    if (e->buttons() == e->button()) {
        // A first button down starts anew: the releases of a chord that hid the window
        // went elsewhere.
        chorded_ = false;
        pressed_ = e->button();
        pressAt_ = e->position().toPoint();
    }
}

void PmWindow::mouseReleaseEvent(QMouseEvent* e) {
    // Decided before the reset below clears what it reads. After a chord the first release leaves
    // a button down, so chorded_ holds and the second release is no click either. With a drag
    // distance of 10, a shift of 6 across and 3 down still clicks; 6 and 4 does not.
    bool click =
        !chorded_ && e->button() == pressed_ &&
        (e->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance();
    if (e->buttons() == Qt::NoButton) {
        chorded_ = false;
        pressed_ = Qt::NoButton;
    }
    if (!click)
        return;
    MPARAM at = MakePointParam(e->position().toPoint());
    if (e->button() == Qt::LeftButton)
        WindowProc(WM_BUTTON1CLICK, at, 0);
    else if (e->button() == Qt::RightButton)
        WindowProc(WM_BUTTON2CLICK, at, 0);
}

void PmWindow::mouseMoveEvent(QMouseEvent* e) {
    // With a button held, moves arrive from outside the widget too, so a coordinate can be
    // negative: x = -3 is packed as 0xFFFD, and PointFromParam() reads it back as -3.
    WindowProc(WM_MOUSEMOVE, MakePointParam(e->position().toPoint()), 0);
}

bool PmWindow::StartTimer(uint32_t id, uint32_t milliseconds, Qt::TimerType type) {
    // An old Qt timer left running would no longer be found through timers_, so it is stopped
    // first. If startTimer() then fails, the id has no timer at all.
    StopTimer(id);
    int qt = startTimer(int(milliseconds), type);
    if (qt == 0)
        return false;
    timers_.insert(id, qt);
    return true;
}

bool PmWindow::StopTimer(uint32_t id) {
    auto it = timers_.find(id);
    if (it == timers_.end())
        return false;
    killTimer(it.value());
    timers_.erase(it);
    return true;
}

void PmWindow::timerEvent(QTimerEvent* e) {
    for (auto it = timers_.cbegin(); it != timers_.cend(); ++it) {
        if (it.value() == e->timerId()) {
            WindowProc(WM_TIMER, it.key(), 0);
            // Return at once: the procedure may have started or stopped timers, which can
            // invalidate the iterator.
            return;
        }
    }
    QWidget::timerEvent(e);
}

void PmWindow::SetPresParam(uint32_t attribute, const void* data, uint32_t size) {
    presParams_.insert(attribute, QByteArray(static_cast<const char*>(data), int(size)));
    // The value and the font are in place before the message goes out, so the procedure can
    // already query and measure with them.
    if (attribute == PP_FONTNAMESIZE)
        setFont(FontFromPresParam(presParams_.value(attribute).constData()));
    WindowProc(WM_PRESPARAMCHANGED, attribute, 0);
}

void PmWindow::RemovePresParam(uint32_t attribute) {
    if (!presParams_.remove(attribute))
        return;
    if (attribute == PP_FONTNAMESIZE)
        setFont(QFont());
    WindowProc(WM_PRESPARAMCHANGED, attribute, 0);
}

uint32_t PmWindow::QueryPresParam(uint32_t attribute, void* buffer, uint32_t size) const {
    auto it = presParams_.constFind(attribute);
    if (it == presParams_.constEnd())
        return 0;
    // A short buffer cuts the value and gets no closing zero: "12.System VIO" dropped on the
    // window is kept as 14 bytes, and a buffer of 8 receives "12.Syste".
    uint32_t n = std::min<uint32_t>(size, uint32_t(it.value().size()));
    memcpy(buffer, it.value().constData(), n);
    return n;
}

namespace {

// Colour data is either the 8 bytes of four 16-bit channels (red, green, blue, alpha) that
// programs exchange, or the "#rrggbb" Qt writes for a colour it holds (another program's 8
// bytes arrive in that form too). Anything else is refused: Qt would read other bytes as a
// colour's name ("red") or as nothing, and the line was painted black.
QColor DroppedColor(const QMimeData* m) {
    if (!m->hasColor())
        return QColor();
    const QByteArray raw = m->data("application/x-color");
    if (raw.size() == 8) {
        quint16 c[4];
        std::memcpy(c, raw.constData(), sizeof c);
        return QColor::fromRgba64(c[0], c[1], c[2], c[3]);
    }
    static const QRegularExpression Hex("^#[0-9A-Fa-f]{6}$");
    if (!Hex.match(QString::fromLatin1(raw)).hasMatch())
        return QColor();
    return QColor::fromString(QLatin1StringView(raw));
}

} // namespace

// A colour or a font dropped from a palette: colours as Qt's colour data (Ctrl: the text
// colour, else the background), fonts as the text "points.face".
void PmWindow::dragEnterEvent(QDragEnterEvent* e) {
    const QMimeData* m = e->mimeData();
    if (DroppedColor(m).isValid() ||
        (m->hasText() && IsFontPresParam(m->text().toUtf8().constData())))
        e->acceptProposedAction();
}

void PmWindow::dropEvent(QDropEvent* e) {
    if (TakeDropped(e->mimeData(), e->modifiers()))
        e->acceptProposedAction();
}

bool PmWindow::TakeDropped(const QMimeData* m, Qt::KeyboardModifiers modifiers) {
    if (m->hasColor()) {
        // Colour data that does not read as a colour is refused, not taken as black.
        QColor color = DroppedColor(m);
        if (!color.isValid())
            return false;
        int32_t rgb = RgbFromColor(color);
        bool text = modifiers & Qt::ControlModifier;
        SetPresParam(text ? PP_FOREGROUNDCOLOR : PP_BACKGROUNDCOLOR, &rgb, sizeof rgb);
        return true;
    }
    if (m->hasText()) {
        QByteArray font = m->text().trimmed().toUtf8();
        if (IsFontPresParam(font.constData())) {
            // The + 1 stores the closing zero as well, so a large enough buffer gets a complete C
            // string from QueryPresParam().
            SetPresParam(PP_FONTNAMESIZE, font.constData(), uint32_t(font.size() + 1));
            return true;
        }
    }
    return false;
}
