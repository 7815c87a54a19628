// SPDX-License-Identifier: MIT
#include "listwin/listwindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "core/appstate.h"
#include "core/messageids.h"
#include "listwin/listservices.h"
#include "listwin/resource.h"
#include "platform/codepage.h"
#include "pm/help.h"
#include "pm/pointers.h"

namespace {

// The object name is the id in decimal, and WindowFromID finds controls by exactly this name.
QString ControlName(uint32_t id) {
    return QString::number(id);
}

} // namespace

ListWindow::ListWindow(const ListWindowDef& def) : PmWindow(nullptr), def_(def) {
    setWindowFlag(Qt::Window);
    setObjectName(ControlName(def.dialogId));
    setAcceptDrops(false);

    menu_ = WinLoadMenu(this, def.menu, def.menuCount);
    menuBar_ = new QMenuBar(this);
    menuBar_->setNativeMenuBar(false);
    for (QAction* a : menu_->actions())
        menuBar_->addAction(a);
    // The print queues as they are when the File menu opens: a queue added since shows, and
    // none while no print server answers.
    if (QMenu* file = SubmenuOf(menu_, IDM_LISTFILE))
        connect(file, &QMenu::aboutToShow, this, [this] { FillPrintMenu(); });

    headerClip_ = new QWidget(this);
    header_ = new QLabel(headerClip_);
    header_->setObjectName(ControlName(def.headerId));
    header_->setTextFormat(Qt::PlainText);
    list_ = new ListView(this);
    list_->setObjectName(ControlName(def.listId));
    connect(list_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { FollowScroll(); });
    connect(list_->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { FollowScroll(); });
}

// The header's text stands over the columns it names: it moves sideways with the list's
// contents, the list's frame and text margin included.
void ListWindow::FollowScroll() {
    const int shift = list_->horizontalScrollBar()->value();
    const int lead = list_->frameWidth() + 3 - 2; // the rows' text margin, less the clip's 2
    // The label is at least wide enough to reach the clip's right edge after the shift. With a
    // frame of 1 and the list scrolled by 40, lead is 2 and the label starts at -38.
    const int width = std::max(header_->sizeHint().width(), headerClip_->width() + shift);
    header_->setGeometry(lead - shift, 0, width, headerClip_->height());
}

void ListWindow::PlaceHeader(const QRect& r) {
    headerClip_->setGeometry(r);
    FollowScroll();
}

QSize ListWindow::OpeningSize(int rows, int above, int below) const {
    const int frame = 2 * list_->frameWidth();
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QFontMetrics fm(header_->font());
    const int rowWidth =
        list_->Lines()->Widest() * list_->fontMetrics().horizontalAdvance(QLatin1Char('X'));
    const int width =
        std::max(fm.horizontalAdvance(header_->text()), rowWidth) + 2 * 3 + frame + scroll + 4;
    const int height = above + rows * list_->RowHeight() + frame + scroll + below;
    QSize size(std::max(width, 320), height);
    if (const QScreen* s = screen())
        size = size.boundedTo(s->availableGeometry().size() - FrameAllowance());
    return size;
}

// The window manager's frame around the window: measured once it is shown, guessed before.
QSize ListWindow::FrameAllowance() const {
    const QRect outer = frameGeometry(), inner = geometry();
    if (isVisible() && outer != inner)
        return outer.size() - inner.size();
    return QSize(16, 48);
}

void ListWindow::FollowRows(int leastRows, int above, int below, bool taller) {
    follow_ = {leastRows, above, below, taller};
    fitted_ = size();
    if (!following_) {
        following_ = true;
        auto grow = [this] { GrowForRows(); };
        connect(list_->Lines(), &QAbstractItemModel::rowsInserted, this, grow);
        connect(list_->Lines(), &ListModel::WidestChanged, this, grow);
    }
}

// Rows that arrive after the opening widen and lengthen the window as long as the user has
// not sized it, within the monitor's work area.
void ListWindow::GrowForRows() {
    if (!following_ || size() != fitted_)
        return;
    const int rows = follow_.taller ? std::max(follow_.leastRows, list_->ItemCount()) : 0;
    QSize want = OpeningSize(rows, follow_.above, follow_.below).expandedTo(size());
    if (!follow_.taller)
        want.setHeight(height());
    if (want == size())
        return;
    fitted_ = want;
    resize(want);
    KeepInWorkArea();
}

// The whole frame on the monitor's work area: shrunk to it, then moved into it.
void ListWindow::KeepInWorkArea() {
    const QScreen* s = screen();
    if (!s)
        return;
    const QRect avail = s->availableGeometry();
    const QSize frame = FrameAllowance();
    const QSize inner = size().boundedTo(avail.size() - frame);
    if (inner != size()) {
        if (size() == fitted_)
            fitted_ = inner;
        resize(inner);
    }
    const QRect outer = frameGeometry();
    const int x = std::clamp(outer.left(), avail.left(), avail.right() - outer.width() + 1);
    const int y = std::clamp(outer.top(), avail.top(), avail.bottom() - outer.height() + 1);
    if (x != outer.left() || y != outer.top())
        move(x, y);
}

bool ListWindow::RestorePlace(QSize size) {
    const ListPlace place = StoredListPlace(def_.place);
    if (!place.Known()) {
        resize(size);
        return false;
    }
    QRect r(place.x, place.y, place.cx, place.cy);
    if (const QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        // The size is cut down before the position is clamped; otherwise the upper bound could
        // fall below the lower one, which std::clamp does not allow.
        r.setSize(r.size().boundedTo(avail.size()));
        // QRect's right() is the last pixel inside, hence the + 1: on an area from 0 to 1919, a
        // width of 600 allows a left edge of up to 1320.
        r.moveLeft(std::clamp(r.left(), avail.left(), avail.right() - r.width() + 1));
        r.moveTop(std::clamp(r.top(), avail.top(), avail.bottom() - r.height() + 1));
    }
    resize(r.size());
    move(r.topLeft());
    return true;
}

// Runs on every move and resize. Hidden, minimized, maximized and full-screen states are skipped,
// so the last normal place remains stored for the next opening.
void ListWindow::StorePlace() {
    if (def_.place == ListPlaceSlot::None || !isVisible() || isMinimized() || isMaximized() ||
        isFullScreen())
        return;
    StoreListPlace(def_.place, ListPlace{x(), y(), width(), height()});
}

void ListWindow::SetHeaderText(const char* cp437) {
    header_->setText(QString::fromStdString(Cp437ToUtf8(cp437)));
    // A new text changes the label's size hint, from which FollowScroll takes the width.
    FollowScroll();
}

void ListWindow::SetTitleText(const char* cp437) {
    setWindowTitle(QString::fromStdString(Cp437ToUtf8(cp437)));
}

void ListWindow::OpenListWindow() {
    SetListFont(Handle(), def_.headerId);
    SetListFont(Handle(), def_.listId);
    ApplyStatusColors(Handle(), def_.listId);
    FillPrintMenu();
}

// printEntries_ and the submenu are filled together and must stay in step: a chosen item's id is
// looked up in these entries when PrintList runs. Clearing first keeps a second call from doubling
// the items.
void ListWindow::FillPrintMenu() {
    QMenu* sub = SubmenuOf(menu_, IDM_PRINTMENU);
    if (!sub)
        return;
    sub->clear();
    FillQueueMenu(IDM_PRINTLIST, IDM_PRINTFIRST, printEntries_);
    for (const QueueMenuEntry& e : printEntries_) {
        MenuAppendItem(sub, e.id, ScreenText{e.label});
    }
    sub->menuAction()->setEnabled(!printEntries_.empty());
}

GuiPoster ListWindow::Poster() {
    // An answer queued before the end (a close handled ahead of its event) finds the window
    // gone too, as a posted message does: its owner has let its worker go by then.
    return [this](std::function<void()> fn) {
        QMetaObject::invokeMethod(
            this,
            [this, fn = std::move(fn)] {
                if (!ending_)
                    fn();
            },
            Qt::QueuedConnection);
    };
}

void ListWindow::EndListWindow() {
    if (ending_)
        return;
    ending_ = true;
    WindowProc(WM_DESTROY, 0, 0);
    if (def_.place != ListPlaceSlot::None)
        KeepListPlace(def_.place);
    hide();
    deleteLater();
}

// Commands, posted messages and Qt events meet here. A command id that matches no branch is still
// answered with 0 and does not reach DefWindowProc, so a derived window must handle its own
// commands before passing them on.
MRESULT ListWindow::WindowProc(uint32_t msg, MPARAM mp1, MPARAM mp2) {
    if (ending_ && msg != WM_DESTROY)
        return 0; // what was posted before the end finds the window gone
    switch (msg) {
    case WM_COMMAND: {
        const uint32_t id = uint32_t(mp1);
        if (id == DID_CANCEL) {
            // Cancel takes the same way as a close from the title bar, so a derived window's
            // WM_CLOSE handling sees both.
            WinPostMsg(Handle(), WM_CLOSE);
        } else if (id == IDM_SAVEAS) {
            SaveListAs(Handle(), def_.listId, def_.headerId, def_.defaultName);
        } else if (id == IDM_COPY || id == IDM_APPEND) {
            CopyListToClipboard(Handle(), def_.listId, def_.headerId, id == IDM_APPEND);
        } else if (id >= IDM_PRINTFIRST && id < IDM_PRINTFIRST + PrintItems) {
            PrintList(Handle(), def_.listId, def_.headerId, printEntries_, id);
        } else if (id == IDM_CHANGELISTFONT) {
            // The help test comes last and excludes 0, the default helpId of a window without a
            // help item.
            ChangeListFont(Handle(), def_.headerId, def_.listId);
        } else if (id == def_.helpId && id != 0) {
            if (AppState.HelpInstance)
                HelpDisplayPanel(HHELP(AppState.HelpInstance), def_.helpPanel);
        }
        return 0;
    }
    case UM_FONTCHANGED:
        SetListFont(Handle(), def_.headerId);
        SetListFont(Handle(), def_.listId);
        ApplyStatusColors(Handle(), def_.listId);
        return 0;
    case UM_COLORSCHANGED:
        ApplyStatusColors(Handle(), def_.listId);
        return 0;
    // The layout is posted, not done here, so it runs after the current resize event has been
    // handled.
    case WM_CALCVALIDRECTS:
        WinPostMsg(Handle(), UM_LAYOUT);
        return 0;
    case UM_LAYOUT:
        LayoutControls();
        return 0;
    case WM_CLOSE:
    case WM_QUIT:
        EndListWindow();
        return 0;
    default:
        return DefWindowProc(msg, mp1, mp2);
    }
}

// With a menu bar 22 high and a header 16 high, the header stands at y = 26 and the list starts at
// 42. The std::max calls keep a very small window from giving negative sizes. The header's x of 2
// is the 2 that FollowScroll subtracts.
void ListWindow::LayoutControls() {
    const int top = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, width(), top);
    const int h = header_->sizeHint().height();
    PlaceHeader(QRect(2, top + 4, std::max(0, width() - 2), h));
    const int listTop = top + 4 + h;
    list_->setGeometry(0, listTop, width(), std::max(0, height() - listTop));
}

// Translates Qt's events into window messages, with mp1 1 for activation and 0 for deactivation.
// The message goes out first and the base class gets the event in any case.
bool ListWindow::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        WindowProc(WM_ACTIVATE, 1, 0);
    else if (e->type() == QEvent::WindowDeactivate)
        WindowProc(WM_ACTIVATE, 0, 0);
    else if (e->type() == QEvent::Move)
        WindowProc(WM_MOVE, 0, 0);
    return PmWindow::event(e);
}

// The frame is known only once the window manager has put the shown window in it.
void ListWindow::Settle() {
    if (settled_ || !isVisible())
        return;
    KeepInWorkArea();
    settled_ = frameGeometry() != geometry();
}

void ListWindow::resizeEvent(QResizeEvent* e) {
    PmWindow::resizeEvent(e);
    Settle();
    StorePlace();
    WindowProc(WM_CALCVALIDRECTS, 0, 0);
}

void ListWindow::moveEvent(QMoveEvent* e) {
    PmWindow::moveEvent(e);
    Settle();
    StorePlace();
}

// A close from the title bar or the task list is the window's WM_CLOSE: the window decides.
void ListWindow::closeEvent(QCloseEvent* e) {
    // Once the window is ending, there is nothing left to decide and Qt may close it.
    if (ending_) {
        e->accept();
        return;
    }
    e->ignore();
    WinPostMsg(Handle(), WM_CLOSE);
}

// Only a plain Escape cancels; with a modifier it goes on to the base class.
void ListWindow::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        WinPostMsg(Handle(), WM_COMMAND, DID_CANCEL);
        return;
    }
    PmWindow::keyPressEvent(e);
}

// Builds a flat list in which an item's level ties it to the nearest item above of a lower level.
// So viewItems must start at level 1 to land under View, and moreMenus at level 0. helpId must be
// the one in the window's ListWindowDef, or WindowProc will not recognise the item.
std::vector<MenuTemplateItem> ListMenuBar(std::initializer_list<MenuTemplateItem> viewItems,
                                          std::initializer_list<MenuTemplateItem> moreMenus,
                                          uint32_t helpId) {
    std::vector<MenuTemplateItem> items = {
        {0, IDM_LISTFILE, MIS_TEXT | MIS_SUBMENU, "~File"},
        {1, IDM_PRINTMENU, MIS_TEXT | MIS_SUBMENU, "~Print..."},
        {1, IDM_SAVEAS, MIS_TEXT, "~Save As..."},
        {0, IDM_LISTEDIT, MIS_TEXT | MIS_SUBMENU, "~Edit"},
        {1, IDM_COPY, MIS_TEXT, "~Copy"},
        {1, IDM_APPEND, MIS_TEXT, "~Append"},
        {0, IDM_LISTVIEW, MIS_TEXT | MIS_SUBMENU, "~View"},
    };
    items.insert(items.end(), viewItems);
    items.push_back({1, 0, MIS_SEPARATOR, nullptr});
    items.push_back({1, IDM_CHANGELISTFONT, MIS_TEXT, "Change List ~Font"});
    items.insert(items.end(), moreMenus);
    items.push_back({0, helpId, MIS_TEXT, "~Help"});
    return items;
}

QWidget* WindowFromID(HWND window, uint32_t id) {
    auto* w = qobject_cast<QWidget*>(ObjectOfHandle(window));
    if (!w)
        return nullptr;
    // findChild looks only at descendants, so the window's own id is tested separately.
    if (w->objectName() == ControlName(id))
        return w;
    return w->findChild<QWidget*>(ControlName(id));
}

// Also nullptr when the control exists but is not a ListView.
ListView* ListBoxOf(HWND window, uint32_t id) {
    return qobject_cast<ListView*>(WindowFromID(window, id));
}

QLabel* HeaderLineOf(HWND window, uint32_t id) {
    return qobject_cast<QLabel*>(WindowFromID(window, id));
}

// Qt keeps override cursors on a stack, so these objects may nest: each one pushes a cursor here
// and its destructor pops one.
WaitPointer::WaitPointer() {
    QGuiApplication::setOverrideCursor(WinQuerySysPointer(SPTR_WAIT));
}
WaitPointer::~WaitPointer() {
    QGuiApplication::restoreOverrideCursor();
}
