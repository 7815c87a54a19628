// SPDX-License-Identifier: MIT
#include "pstat/pstat_window.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>

#include "core/appstate.h"
#include "core/messageids.h"
#include "core/messages.h"
#include "listwin/resource.h"
#include "platform/process.h"
#include "pstat/pstat.h"
#include "pstat/resource.h"

int32_t HideSelf = 1;

namespace {

const std::vector<MenuTemplateItem> MenuBarItems = ListMenuBar(
    {
        {1, IDM_PSTATLOAD, MIS_TEXT, "~PStat Load"},
        {1, IDM_PSTATSUMMARY, MIS_TEXT, "~PStat Summary"},
        {1, IDM_THREADS, MIS_TEXT, "~Threads"},
        {1, IDM_SHAREDMEM, MIS_TEXT, "Sh~ared Memory"},
        {1, IDM_MODULES, MIS_TEXT | MIS_SUBMENU, "~Modules"},
        {2, IDM_MODULEDLLS, MIS_TEXT, "Dynamic ~Link Libs"},
        {2, IDM_MODULEDRIVERS, MIS_TEXT, "~Device Drivers"},
        {2, IDM_MODULEFILESYS, MIS_TEXT, "~File Systems"},
        {1, IDM_SEMAPHORES, MIS_TEXT, "~Semaphores"},
        {1, 0, MIS_SEPARATOR, nullptr},
        {1, IDM_HIDESELF, MIS_TEXT, "Hide Korvane"},
        {1, IDM_HIDEPATHS, MIS_TEXT, "Hide Paths"},
    },
    {
        {0, IDM_LISTACTION, MIS_TEXT | MIS_SUBMENU, "~Action"},
        {1, IDM_REFRESHNOW, MIS_TEXT, "~Refresh Now"},
        {1, IDM_KILLPID, MIS_TEXT, "~Kill PID"},
    },
    IDM_PSTATHELP);

const MenuTemplateItem PopupItems[] = {
    {0, IDM_REFRESHNOW, MIS_TEXT, "~Refresh Now"},
    {0, IDM_KILLPID, MIS_TEXT, "~Kill PID"},
};

const ListWindowDef PStatDef = {IDD_PSTAT,           IDC_PSTATHEADER,     IDC_PSTATLIST,
                                MenuBarItems.data(), MenuBarItems.size(), "KVNPStat.Dat",
                                IDM_PSTATHELP,       "IDM_HELP_PSTAT"};

// How long a killed process is given to end before the view is taken again.
constexpr int KillSettleMs = 1500;

bool IsViewCommand(uint32_t id) {
    return id == IDM_PSTATLOAD || id == IDM_PSTATSUMMARY || id == IDM_THREADS ||
           IsModulesView(uint16_t(id)) || id == IDM_SEMAPHORES || id == IDM_SHAREDMEM;
}

bool IsProcessView(uint16_t view) {
    return view == IDM_PSTATLOAD || view == IDM_PSTATSUMMARY;
}

void SetChecked(QMenu* menu, uint32_t id, bool checked) {
    if (QAction* a = MenuItemById(menu, id)) {
        a->setCheckable(true);
        a->setChecked(checked);
    }
}

} // namespace

PStatWindow::PStatWindow() : ListWindow(PStatDef) {
    AppState.HwndPStat = Handle();
    WaitPointer wait;
    SetTitleText("Korvane PStat");

    OpenListWindow();
    popup_ = WinLoadMenu(this, PopupItems, std::size(PopupItems));

    MenuEnableItem(Menu(), IDM_KILLPID, false);
    MenuEnableItem(Menu(), IDM_THREADS, false);
    SetChecked(Menu(), IDM_HIDEPATHS, AppState.Settings.HidePaths != 0);
    if (AppState.AllowHideSelf) {
        SetChecked(Menu(), IDM_HIDESELF, HideSelf != 0);
    } else if (QAction* a = MenuItemById(Menu(), IDM_HIDESELF)) {
        if (QMenu* view = SubmenuOf(Menu(), IDM_LISTVIEW))
            view->removeAction(a);
        delete a;
    }

    List()->installEventFilter(this);
    List()->viewport()->installEventFilter(this);
    // The highlight names a process: wherever it moves (pointer, keys, a refresh), Kill and
    // Threads follow it.
    connect(List()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { HighlightMoved(); });
    connect(List()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { HighlightMoved(); });
    worker_ = std::make_unique<SnapshotWorker>(
        Poster(), [this](PStatResult&& result) { ApplyResult(result); });

    switchEntry_ = WinAddSwitchEntry(Handle(), "Korvane PStat");

    // A first opening shows the whole header and twenty rows; later ones the size kept.
    const SwpRecord pos = AppState.Settings.PStatPos;
    SetHeaderText(ViewHeader(IDM_PSTATLOAD).c_str());
    const bool defaultSize = (pos.cx == 0 || pos.cx == 400) && (pos.cy == 0 || pos.cy == 250);
    const int above = MenuBar()->sizeHint().height() + 4 + Header()->sizeHint().height();
    const QSize opening = OpeningSize(20, above, 0);
    move(pos.x ? pos.x : 35, pos.y ? pos.y : 35);
    if (defaultSize)
        resize(opening);
    else
        resize(pos.cx, pos.cy);

    WindowProc(UM_LAYOUT, 0, 0);
    show();
    // The rows come from the snapshot thread: the window widens for the longest program name
    // as they arrive, until the user sizes it (the header alone cut names at 9 characters).
    // Its height stays: a refresh must not move the rows under the user's eyes.
    if (defaultSize)
        FollowRows(20, above, 0, false);
    PostCommand(IDM_PSTATLOAD);
    initialised_ = true;
}

PStatWindow::~PStatWindow() {
    Destroyed();
}

void PStatWindow::Destroyed() {
    worker_.reset(); // joins the worker: nothing is posted after this
    busy_.reset();
    killWait_.reset();
    StopTimer(TID_PSTAT);
    if (switchEntry_) {
        WinRemoveSwitchEntry(switchEntry_);
        switchEntry_ = 0;
    }
    if (AppState.HwndPStat == Handle())
        AppState.HwndPStat = 0;
    initialised_ = false;
}

void PStatWindow::PostCommand(uint32_t id) {
    WinPostMsg(Handle(), WM_COMMAND, id);
}

MRESULT PStatWindow::WindowProc(uint32_t msg, MPARAM mp1, MPARAM mp2) {
    if (Ending() && msg != WM_DESTROY)
        return 0;
    switch (msg) {
    case WM_COMMAND: {
        const uint32_t id = uint32_t(mp1);
        if (IsViewCommand(id)) {
            RunView(uint16_t(id));
        } else if (id == IDM_REFRESHNOW) {
            if (view_)
                PostCommand(view_);
        } else if (id == IDM_KILLPID) {
            KillSelected();
        } else if (id == IDM_HIDESELF) {
            HideSelf = HideSelf ? 0 : 1;
            SetChecked(Menu(), IDM_HIDESELF, HideSelf != 0);
            PostCommand(view_);
        } else if (id == IDM_HIDEPATHS) {
            AppState.Settings.HidePaths = AppState.Settings.HidePaths ? 0 : 1;
            SetChecked(Menu(), IDM_HIDEPATHS, AppState.Settings.HidePaths != 0);
            PostCommand(view_);
        } else {
            return ListWindow::WindowProc(msg, mp1, mp2);
        }
        return 0;
    }
    case WM_TIMER:
        if (mp1 == TID_PSTAT && !noticeOpen_)
            PostCommand(view_);
        return 0;
    case WM_ACTIVATE:
        // A stopped timer (the Modules views) still gives a fresh view on activation. The
        // first activation comes with the opening, whose first view is already on its way.
        if (mp1 && openingActivation_) {
            openingActivation_ = false;
            return 0;
        }
        if (initialised_ && !autoRefresh_ && !noticeOpen_ && mp1 && view_ && handledSeq_ == seq_)
            PostCommand(view_);
        return 0;
    case WM_CLOSE:
        if (view_ != returnView_)
            PostCommand(returnView_);
        else if (view_ != IDM_PSTATLOAD)
            PostCommand(IDM_PSTATLOAD);
        else
            EndListWindow();
        return 0;
    case WM_MOVE:
        if (initialised_)
            StorePosition();
        return 0;
    case WM_DESTROY:
        Destroyed();
        return 0;
    case UM_LAYOUT:
        StorePosition();
        LayoutControls();
        return 0;
    case UM_PSTATRATE:
        if (autoRefresh_ || mp1) {
            autoRefresh_ = true;
            ArmTimer();
        }
        return 0;
    case UM_TOGGLEREFRESH:
        if (autoRefresh_) {
            StopTimer(TID_PSTAT);
            autoRefresh_ = false;
        } else {
            WinPostMsg(Handle(), UM_PSTATRATE, 1);
        }
        return 0;
    case WM_QUIT:
        EndListWindow();
        return 0;
    default:
        return ListWindow::WindowProc(msg, mp1, mp2);
    }
}

void PStatWindow::StorePosition() {
    if (isMinimized() || isMaximized())
        return;
    SwpRecord pos = AppState.Settings.PStatPos;
    pos.x = x();
    pos.y = y();
    pos.cx = width();
    pos.cy = height();
    AppState.Settings.PStatPos = pos;
}

// The refresh timer runs while the view wants it and no notice box waits for its answer.
void PStatWindow::ArmTimer() {
    StopTimer(TID_PSTAT);
    if (!autoRefresh_ || noticeOpen_)
        return;
    const int32_t seconds = std::clamp<int32_t>(AppState.Settings.PStatRefresh, 5, 300);
    StartTimer(TID_PSTAT, uint32_t(seconds) * 1000);
}

// One box for one cause: while it waits for its answer the timer is stopped, so no refresh
// can raise its twin; the box is shown from a posted call, never from inside a handler that a
// timer or a snapshot drives. `after` runs once it has been answered.
void PStatWindow::Notice(std::function<void()> box, std::function<void()> after) {
    if (noticeOpen_)
        return;
    noticeOpen_ = true;
    StopTimer(TID_PSTAT);
    QTimer::singleShot(0, this, [this, box = std::move(box), after = std::move(after)] {
        if (Ending())
            return;
        box();
        if (Ending())
            return;
        noticeOpen_ = false;
        if (after)
            after();
        ArmTimer();
    });
}

PID PStatWindow::SelectedPid() const {
    if (view_ == IDM_THREADS)
        return selectedPid_;
    if (!IsProcessView(view_))
        return 0;
    const int row = List()->Highlighted();
    return row < 0 ? 0 : RowPid(std::string(List()->Lines()->Text(row)).c_str());
}

int PStatWindow::RowOfPid(PID pid) const {
    if (pid == 0)
        return -1;
    const ListModel* lines = List()->Lines();
    for (int i = 0; i < lines->Count(); ++i)
        if (RowPid(std::string(lines->Text(i)).c_str()) == pid)
            return i;
    return -1;
}

// After the rows changed: the highlight goes to the row of the same process, or to none when
// it has gone.
void PStatWindow::HighlightPid(PID pid) {
    const int row = RowOfPid(pid);
    if (row != List()->Highlighted() || row < 0)
        List()->Highlight(row);
    HighlightMoved();
}

void PStatWindow::HighlightMoved() {
    if (!IsProcessView(view_))
        return;
    const PID pid = SelectedPid();
    highlightPid_ = pid;
    MenuEnableItem(Menu(), IDM_KILLPID, pid != 0);
    MenuEnableItem(Menu(), IDM_THREADS, pid != 0);
}

void PStatWindow::SetViewMenuItems(uint16_t view) {
    MenuEnableItem(Menu(), IDM_KILLPID, view == IDM_THREADS);
    MenuEnableItem(Menu(), IDM_THREADS, false);
}

void PStatWindow::ShowViewTexts(uint16_t view) {
    SetHeaderText(ViewHeader(view).c_str());
    SetTitleText(ViewTitle(view, selectedPid_).c_str());
}

void PStatWindow::RunView(uint16_t view) {
    if (IsModulesView(view)) {
        // Rebuilt on every call, and the timer stops: these lists change seldom.
        if (isActiveWindow() && !busy_)
            busy_ = std::make_unique<WaitPointer>();
        view_ = returnView_ = view;
        if (autoRefresh_)
            WinPostMsg(Handle(), UM_TOGGLEREFRESH);
        List()->DeleteAll();
        SetViewMenuItems(view);
        ShowViewTexts(view);
    } else if (view == IDM_THREADS) {
        if (view != view_) {
            // The process is the highlighted row's at this moment, whatever was clicked before.
            const PID pid = SelectedPid();
            if (pid == 0) {
                ShowMessage(Handle(), "Unable to monitor PID.\nNo PID Selected!");
                return;
            }
            selectedPid_ = pid;
            List()->DeleteAll();
            SetViewMenuItems(view);
        }
        view_ = view; // the view to go back to stays
    } else {
        if (view != view_) {
            if (view_ == IDM_THREADS)
                highlightPid_ = selectedPid_; // back in a process view, on the same process
            List()->DeleteAll();
            SetViewMenuItems(view);
            ShowViewTexts(view);
            if (!autoRefresh_)
                WinPostMsg(Handle(), UM_TOGGLEREFRESH);
        }
        view_ = returnView_ = view;
    }
    Request(view);
}

void PStatWindow::Request(uint16_t view) {
    PStatRequest r;
    r.seq = ++seq_;
    r.view = view;
    r.pid = selectedPid_;
    r.options.hidePaths = AppState.Settings.HidePaths != 0;
    r.options.hideSelf = HideSelf != 0;
    r.options.ownPid = AppState.OwnPid;
    worker_->Request(r);
}

void PStatWindow::ApplyResult(PStatResult& result) {
    if (result.seq != seq_ || result.view != view_)
        return; // a later request is on its way
    handledSeq_ = result.seq;
    busy_.reset();
    if (result.rc != NO_ERROR) {
        const APIRET rc = result.rc;
        const char* what = ViewErrorText(result.view);
        Notice([this, rc, what] { ShowError(Handle(), rc, "%s", Cp437Text(what)); });
        return;
    }
    if (result.view == IDM_THREADS) {
        if (!result.found) {
            // The view goes back at once, so no later refresh asks for the process again;
            // the box tells why.
            const auto gone = static_cast<unsigned long long>(result.pid);
            RunView(returnView_);
            Notice([this, gone] { ShowMessage(Handle(), "PID %04llx no longer exists!", gone); });
            return;
        }
        ShowViewTexts(IDM_THREADS);
        if (!autoRefresh_)
            WinPostMsg(Handle(), UM_TOGGLEREFRESH);
    }
    if (!result.header.empty())
        SetHeaderText(result.header.c_str());
    FillRows(result.rows);
    emit Refreshed(result.view);
}

// Rows keep their places, so the list keeps its scroll position; the highlight stays on its
// process, wherever that process's row is now.
void PStatWindow::FillRows(const std::vector<std::string>& rows) {
    const PID pid = highlightPid_;
    List()->Lines()->Replace(rows);
    if (IsProcessView(view_))
        HighlightPid(pid);
}

void PStatWindow::OpenPopup() {
    const bool canKill = (IsProcessView(view_) || view_ == IDM_THREADS) && SelectedPid() != 0;
    MenuEnableItem(popup_, IDM_KILLPID, canKill);
    WinPopupMenu(this, popup_, mapFromGlobal(QCursor::pos()), 0);
}

// The list box's own handling comes first; these run beside it.
bool PStatWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == List()->viewport()) {
        if (e->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            if (IsProcessView(view_))
                PostCommand(IDM_THREADS);
            else
                QApplication::beep();
        } else if (e->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
            OpenPopup();
        }
    } else if (watched == List()) {
        if (e->type() == QEvent::ContextMenu &&
            static_cast<QContextMenuEvent*>(e)->reason() == QContextMenuEvent::Keyboard) {
            OpenPopup();
            return true;
        }
    }
    return ListWindow::eventFilter(watched, e);
}

// The process is read from the highlight when the command comes, not remembered from a click.
void PStatWindow::KillSelected() {
    const PID pid = SelectedPid();
    const auto shown = static_cast<unsigned long long>(pid);
    if (pid == 0) {
        ShowMessage(Handle(), "Unable to kill PID.\nNo PID Selected!");
        return;
    }
    if (pid == AppState.OwnPid) {
        ShowMessage(Handle(), "I don't think so!\n");
        return;
    }
    if (ConfirmBox(Handle(), "OK to kill PID: %04llx ?\n", shown) != MBID_OK)
        return;
    APIRET rc = DosKillProcess(DKP_PROCESS, pid);
    if (rc != NO_ERROR) {
        ShowError(Handle(), rc, "Attemting to kill PID: %04llx", shown);
        return;
    }
    // The process is given time to end while the window goes on.
    killWait_ = std::make_unique<WaitPointer>();
    QTimer::singleShot(KillSettleMs, this, [this] {
        killWait_.reset();
        PostCommand(returnView_);
    });
}

HWND OpenPStatWindow() {
    if (HWND open = AppState.HwndPStat) {
        if (auto* w = qobject_cast<QWidget*>(ObjectOfHandle(open))) {
            w->showNormal();
            w->raise();
            w->activateWindow();
        }
        return open;
    }
    return (new PStatWindow())->Handle();
}
