// SPDX-License-Identifier: MIT
#include "pm/frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "pm/menu.h"
#include "pm/window.h"
#include "pm/x11desktop.h"

namespace {

// Puts a client window inside a frameless top-level widget that draws its own title row and
// border, and turns what happens to that widget into messages for the client. Menu choices,
// accelerators and close requests are posted, while moves, state changes and destruction are sent.
// Layout() and CalcFrameRect() both build on Border and TitleHeight(), which depends on attached_,
// so they have to change together. WinDestroyWindow() marks the frame with the pmClosing property,
// which closeEvent() reads.
constexpr int Border = 1;

// Each id needs its own case in the constructor's switch, otherwise it goes to the client as
// WM_COMMAND.
const MenuTemplateItem SystemMenuItems[] = {
    {0, SC_RESTORE, MIS_TEXT, "~Restore"},
    {0, SC_MOVE, MIS_TEXT, "~Move"},
    {0, SC_MINIMIZE, MIS_TEXT, "Mi~nimize"},
    {0, SC_CLOSE, MIS_TEXT, "~Close\tAlt+F4"},
};

} // namespace

PmFrame::PmFrame(const QString& title, uint32_t flags, PmWindow* client)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), flags_(flags), client_(client) {
    handle_ = RegisterHandle(this);
    setWindowTitle(title);
    // A closed frame is only hidden; the object lives until WinDestroyWindow() deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    titleRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(titleRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sysButton_ = new QToolButton(titleRow_);
    sysButton_->setObjectName("FID_SYSMENU");
    sysButton_->setAutoRaise(true);
    // Clicking the button leaves the keyboard focus in the client.
    sysButton_->setFocusPolicy(Qt::NoFocus);
    titleBar_ = new QLabel(title, titleRow_);
    titleBar_->setObjectName("FID_TITLEBAR");
    titleBar_->setAlignment(Qt::AlignCenter);
    titleBar_->setAutoFillBackground(true);
    QPalette tp = titleBar_->palette();
    tp.setColor(QPalette::Window, tp.color(QPalette::Highlight));
    tp.setColor(QPalette::WindowText, tp.color(QPalette::HighlightedText));
    titleBar_->setPalette(tp);
    // The title bar is a plain QLabel, so its mouse presses are picked up in eventFilter().
    titleBar_->installEventFilter(this);
    minButton_ = new QToolButton(titleRow_);
    minButton_->setObjectName("FID_MINMAX");
    minButton_->setAutoRaise(true);
    minButton_->setIcon(style()->standardIcon(QStyle::SP_TitleBarMinButton));
    minButton_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(sysButton_);
    row->addWidget(titleBar_, 1);
    row->addWidget(minButton_);
    sysButton_->setVisible(flags & FCF_SYSMENU);
    titleBar_->setVisible(flags & FCF_TITLEBAR);
    minButton_->setVisible(flags & FCF_MINBUTTON);

    sysMenu_ = WinLoadMenu(this, SystemMenuItems, std::size(SystemMenuItems));
    connect(sysButton_, &QToolButton::clicked, this,
            [this] { sysMenu_->popup(sysButton_->mapToGlobal(QPoint(0, sysButton_->height()))); });
    // WinLoadMenu() connects no posting to items owned by a frame, so this handler is the one
    // place where they are acted on. That includes items appended to the menu later, which reach
    // the default case.
    connect(sysMenu_, &QMenu::triggered, this, [this](QAction* a) {
        uint32_t id = a->data().toUInt();
        switch (id) {
        case SC_RESTORE:
            showNormal();
            break;
        case SC_MINIMIZE:
            showMinimized();
            break;
        case SC_MOVE:
            // There is no QWindow until the native window has been created.
            if (windowHandle())
                windowHandle()->startSystemMove();
            break;
        case SC_CLOSE:
            close();
            break;
        default:
            WinPostMsg(client_->Handle(), WM_COMMAND, id, 0);
            break;
        }
    });
    connect(minButton_, &QToolButton::clicked, this, [this] { showMinimized(); });

    ShowSystemMenuIcon();
    // setParent() hides the widget, so it has to be shown again.
    client_->setParent(this);
    client_->show();
    Layout();
}

PmFrame::~PmFrame() {
    UnregisterHandle(handle_);
}

int PmFrame::TitleHeight() const {
    bool any = flags_ & (FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON);
    // Detached controls, or flags that ask for none of them, give 0, which leaves only the border
    // above the client.
    return attached_ && any ? titleRow_->sizeHint().height() : 0;
}

// The frame keeps its size, so the client grows or shrinks by the title height. To keep the
// client's rectangle instead, call CalcFrameRect() after this and pass the result to
// SetFramePos().
void PmFrame::SetControlsAttached(bool attached) {
    attached_ = attached;
    titleRow_->setVisible(attached);
    Layout();
}

// The inverse of Layout(). With a title height of 20, a 200x50 client at (100,100) gives a 202x72
// frame at (99,79); Layout() then puts the client back at offset (1,21) with size 200x50.
QRect PmFrame::CalcFrameRect(const QRect& client) const {
    int top = Border + TitleHeight();
    return client.adjusted(-Border, -top, Border, Border);
}

void PmFrame::SetFramePos(int x, int y, int cx, int cy) {
    setGeometry(x, y, cx, cy);
    // A hidden widget gets its resize event only when it is shown, so the children are placed here
    // at once.
    Layout();
}

void PmFrame::SetPanel(bool dock, PanelEdge edge, QScreen* monitor) {
    edge_ = dock ? edge : PanelEdge::None;
    monitor_ = monitor;
    host::XDisplay* d = QtXDisplay();
    const bool change = dock != dock_;
    dock_ = dock;
    if (!d)
        return;
    if (change && !switching_) {
        if (!isVisible()) {
            host::X11SetDockHints(d, winId(), dock);
        } else {
            switching_ = true;
            hide();
            FinishPanelSwitch(0);
            return;
        }
    }
    if (!switching_)
        ApplyStrut();
}

// Waits on the event loop (never blocking it) until the window manager has let the window
// go, then maps it again as the kind asked for last; a manager that does not answer within
// about a second is not waited for.
void PmFrame::FinishPanelSwitch(int tries) {
    host::XDisplay* d = QtXDisplay();
    if (d && tries < 200 && host::X11HasWindowManager(d) && !host::X11Withdrawn(d, winId())) {
        QTimer::singleShot(5, this, [this, tries] { FinishPanelSwitch(tries + 1); });
        return;
    }
    switching_ = false;
    if (d)
        host::X11SetDockHints(d, winId(), dock_);
    show();
    if (d)
        ApplyStrut();
}

void PmFrame::ApplyStrut() {
    host::XDisplay* d = QtXDisplay();
    if (!d)
        return;
    host::X11Strut strut;
    if (dock_ && edge_ != PanelEdge::None && monitor_) {
        // Qt keeps a screen's top left corner in the display's pixels and scales what lies
        // within it by the screen's ratio.
        const QRect m = monitor_->geometry();
        const qreal f = monitor_->devicePixelRatio();
        const QRect g = geometry();
        strut.edge =
            edge_ == PanelEdge::Top ? host::X11Strut::Edge::Top : host::X11Strut::Edge::Bottom;
        strut.left = m.left() + qRound((g.left() - m.left()) * f);
        strut.right = strut.left + qRound(g.width() * f);
        strut.top = m.top() + qRound((g.top() - m.top()) * f);
        strut.bottom = strut.top + qRound(g.height() * f);
    }
    host::X11SetStrut(d, winId(), strut);
}

PmSwp PmFrame::QuerySwp() const {
    PmSwp swp;
    if (isMinimized())
        swp.fl |= SWP_MINIMIZE;
    if (isMaximized())
        swp.fl |= SWP_MAXIMIZE;
    QRect g = frameGeometry();
    swp.x = g.x();
    swp.y = g.y();
    swp.cx = g.width();
    swp.cy = g.height();
    return swp;
}

void PmFrame::AddAccelerator(const QKeySequence& key, uint32_t id) {
    auto* s = new QShortcut(key, this);
    // The key works wherever the focus is inside the active frame window. Add a key once only: Qt
    // treats two shortcuts on the same key as ambiguous and does not emit activated().
    s->setContext(Qt::WindowShortcut);
    connect(s, &QShortcut::activated, this,
            [this, id] { WinPostMsg(client_->Handle(), WM_COMMAND, id, 0); });
}

void PmFrame::Layout() {
    int top = Border + TitleHeight();
    if (attached_)
        titleRow_->setGeometry(Border, Border, width() - 2 * Border, TitleHeight());
    // A frame smaller than its own border and title row gives the client size 0, not a negative
    // one.
    client_->setGeometry(Border, top, std::max(0, width() - 2 * Border),
                         std::max(0, height() - top - Border));
}

void PmFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size,
    // hence the -1. The line falls on the border that Layout() leaves free.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void PmFrame::resizeEvent(QResizeEvent*) {
    Layout();
}

void PmFrame::moveEvent(QMoveEvent*) {
    // The client's place within the frame does not change when the frame moves, so Qt sends it no
    // move event of its own.
    WinSendMsg(client_->Handle(), WM_MOVE, 0, 0);
}

void PmFrame::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange)
        WinSendMsg(client_->Handle(), WM_MOVE, 0, 0);
    QWidget::changeEvent(e);
}

// A new icon reaches the frame as an event of its own, not as a change event: the system
// menu's button shows it (the style's menu button while there is none).
bool PmFrame::event(QEvent* e) {
    if (e->type() == QEvent::WindowIconChange)
        ShowSystemMenuIcon();
    return QWidget::event(e);
}

void PmFrame::ShowSystemMenuIcon() {
    QIcon icon = windowIcon();
    sysButton_->setIcon(icon.isNull() ? style()->standardIcon(QStyle::SP_TitleBarMenuButton)
                                      : icon);
}

// A close asked for from outside (the task list, the window manager) is the client's
// WM_CLOSE; the client decides. Closes the program itself makes pass through.
void PmFrame::closeEvent(QCloseEvent* e) {
    // An unset property reads as false, so SC_CLOSE, which calls close(), also ends up as WM_CLOSE
    // to the client.
    if (property("pmClosing").toBool()) {
        e->accept();
        return;
    }
    e->ignore();
    WinPostMsg(client_->Handle(), WM_CLOSE, 0, 0);
}

// Dragging the title bar moves the frame.
bool PmFrame::eventFilter(QObject* watched, QEvent* e) {
    if (watched == titleBar_ && e->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

bool WinDestroyWindow(HWND window) {
    QObject* o = ObjectOfHandle(window);
    if (!o)
        return false;
    if (auto* frame = qobject_cast<PmFrame*>(o)) {
        // Sent while the frame, the client and their handles still exist, so the client can use
        // them in its handler.
        WinSendMsg(frame->Client()->Handle(), WM_DESTROY, 0, 0);
        frame->setProperty("pmClosing", true);
        frame->hide();
        // Deletes the child widgets too, so pointers from Client() and SystemMenu() are invalid
        // afterwards.
        delete frame;
        return true;
    }
    if (auto* w = qobject_cast<PmWindow*>(o))
        WinSendMsg(w->Handle(), WM_DESTROY, 0, 0);
    delete o;
    return true;
}
