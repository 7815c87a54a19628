// SPDX-License-Identifier: MIT
// The information windows under offscreen: each view's title, header and rows as the window
// shows them, the view kept for the next opening, the drive Summary and its quiet failure,
// the task list entries and the save names.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "../listwin/modal_answerer.h"
#include "core_support.h"
#include "info/drive_rows.h"
#include "info/info.h"
#include "info/sysinfo_rows.h"
#include "listwin/listplace.h"
#include "listwin/listwindow.h"
#include "listwin/resource.h"
#include "pm/desktop.h"
#include "pm/menu.h"
#include "pm/presparam.h"
#include "pm/window.h"
#include "shell/appstate.h"

namespace {

// What a window showed at one moment.
struct Shown {
    QString title, header;
    QStringList rows;
};

ListWindow* OpenInfoWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* lw = qobject_cast<ListWindow*>(w); lw && lw->isVisible() && !lw->Ending())
            return lw;
    return nullptr;
}

Shown Capture(ListWindow* w) {
    Shown s{w->windowTitle(), w->Header()->text(), {}};
    for (int i = 0; i < w->List()->ItemCount(); ++i)
        s.rows.append(QString::fromStdString(w->List()->ItemText(i)));
    return s;
}

// Opens a window with `open` (which returns once it is closed) and, once its first view is
// in, runs `act` on it; `act` leaves the window open or closes it itself. Returns the result.
uint32_t WithWindow(const std::function<uint32_t()>& open,
                    const std::function<void(ListWindow*)>& act) {
    QTimer poll;
    bool acted = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        ListWindow* w = OpenInfoWindow();
        if (acted || !w || w->List()->ItemCount() == 0)
            return;
        acted = true;
        act(w);
        if ((w = OpenInfoWindow()))
            WinPostMsg(w->Handle(), WM_CLOSE);
    });
    poll.start(10);
    return open();
}

Shown ShowView(ListWindow* w, uint32_t view) {
    WinSendMsg(w->Handle(), WM_COMMAND, view);
    return Capture(w);
}

// The ids of a menu's items in order, 0 for a separator.
std::vector<uint32_t> ItemIds(QMenu* menu) {
    std::vector<uint32_t> ids;
    for (QAction* a : menu ? menu->actions() : QList<QAction*>{})
        ids.push_back(a->isSeparator() ? 0 : a->data().toUInt());
    return ids;
}

bool InSwitchList(const std::string& title) {
    for (const std::string& t : WinQuerySwitchTitles())
        if (t == title)
            return true;
    return false;
}

class InfoWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        AppState.ScreenCx = screen.width();
        AppState.ScreenCy = screen.height();
        SysInfoView = IDM_SYSINFO_SYSTEM;
    }
};

TEST_F(InfoWindowTest, SysInfoViewsAndTheViewKeptForTheNextOpening) {
    Shown system, colors, pm, hardware;
    bool listed = false, modal = false;
    std::vector<uint32_t> viewMenu;
    bool help = false;
    uint32_t rc = WithWindow([] { return ShowSysInfoWindow(0); },
                             [&](ListWindow* w) {
                                 system = Capture(w);
                                 listed = InSwitchList("Korvane System Info");
                                 modal = QApplication::activeModalWidget() == w;
                                 viewMenu = ItemIds(SubmenuOf(w->Menu(), IDM_LISTVIEW));
                                 help = MenuItemById(w->Menu(), 5520) != nullptr;
                                 colors = ShowView(w, IDM_SYSINFO_COLORS);
                                 pm = ShowView(w, IDM_SYSINFO_PM);
                                 hardware = ShowView(w, IDM_SYSINFO_HARDWARE);
                             });
    EXPECT_EQ(rc, DID_CANCEL);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(modal);
    EXPECT_FALSE(InSwitchList("Korvane System Info"));
    EXPECT_EQ(viewMenu, (std::vector<uint32_t>{5500, 5501, 5502, 5503, 0, 5225}));
    EXPECT_TRUE(help);

    EXPECT_EQ(system.title, "Korvane System Information");
    EXPECT_EQ(system.header, "Value          Description");
    ASSERT_GE(system.rows.size(), 29);
    EXPECT_TRUE(system.rows[0].endsWith("Max path length"));
    EXPECT_TRUE(system.rows[28].endsWith("Country code, Code page"));

    EXPECT_EQ(colors.title, "Korvane System RGB Colors");
    EXPECT_EQ(colors.header, "RGB Value      Description");
    ASSERT_EQ(colors.rows.size(), 41);
    const QColor text = QApplication::palette().color(QPalette::Active, QPalette::Text);
    EXPECT_EQ(colors.rows[32], QString::asprintf("%3d %3d %3d    Window text", text.red(),
                                                 text.green(), text.blue()));
    EXPECT_EQ(colors.rows[31], "Unknown        Screen background");

    EXPECT_EQ(pm.title, "Korvane PM Information");
    ASSERT_EQ(pm.rows.size(), 38);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(pm.rows[0], QString("%1Screen width").arg(screen.width(), -15));
    EXPECT_EQ(pm.rows[1], QString("%1Screen height").arg(screen.height(), -15));

    EXPECT_EQ(hardware.title, "Korvane Hardware Information");
    ASSERT_EQ(hardware.rows.size(), 7);
    EXPECT_EQ(hardware.rows[6], "Yes            Color monitor");

    // The next opening shows the view shown last.
    Shown again;
    WithWindow([] { return ShowSysInfoWindow(0); }, [&](ListWindow* w) { again = Capture(w); });
    EXPECT_EQ(again.title, "Korvane Hardware Information");
    EXPECT_EQ(SysInfoView, IDM_SYSINFO_HARDWARE);
}

// Opened from the options window, the information window blocks that window only: the help
// page its Help item opens can be read, scrolled and closed while it is open. Modal to the
// whole application, it left the help window dead until it closed.
TEST_F(InfoWindowTest, SysInfoBlocksItsOwnerOnly) {
    QWidget options;
    options.show();
    Qt::WindowModality modality = Qt::ApplicationModal;
    QWidget* owner = nullptr;
    WithWindow([&] { return ShowSysInfoWindow(RegisterHandle(&options)); },
               [&](ListWindow* w) {
                   modality = w->windowModality();
                   owner = w->parentWidget();
               });
    EXPECT_EQ(modality, Qt::WindowModal);
    EXPECT_EQ(owner, &options);
}

TEST_F(InfoWindowTest, DriveSummaryOfAMappedDirectoryEndsOnEscape) {
    TempTree tree;
    DriveScope scope(("T=" + tree.Root()).c_str());
    Shown summary;
    bool listed = false;
    std::vector<uint32_t> viewMenu;
    uint32_t rc = WithWindow([] { return ShowDriveInfoWindow(0, 't'); },
                             [&](ListWindow* w) {
                                 summary = Capture(w);
                                 listed = InSwitchList("Korvane Drives Info");
                                 viewMenu = ItemIds(SubmenuOf(w->Menu(), IDM_LISTVIEW));
                                 QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                                 QApplication::sendEvent(w, &esc);
                                 WaitFor([] { return OpenInfoWindow() == nullptr; });
                             });
    EXPECT_EQ(rc, DID_CANCEL);
    EXPECT_TRUE(listed);
    EXPECT_EQ(viewMenu, (std::vector<uint32_t>{5601, 0, 5225}));
    EXPECT_EQ(summary.title, "Korvane Drive T Summary");
    EXPECT_EQ(summary.header, "Value          Description");
    ASSERT_EQ(summary.rows.size(), 22);
    EXPECT_TRUE(summary.rows[0].endsWith("Volume label"));
    EXPECT_EQ(summary.rows[5], "512            Bytes per sector");
    EXPECT_EQ(summary.rows[21], "Local drive    Location");
}

// The drive window opens showing every row of its Summary (Location last), sizes and
// maximises, and comes back at the size and place it was left at.
TEST_F(InfoWindowTest, DriveWindowShowsEveryRowAndKeepsItsPlace) {
    TempTree tree;
    DriveScope scope(("T=" + tree.Root()).c_str());
    StoreListPlace(ListPlaceSlot::DriveInfo, ListPlace{});
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    bool allShown = false, sizable = false, maximises = false;
    QRect left;
    WithWindow([] { return ShowDriveInfoWindow(0, 'T'); }, [&](ListWindow* w) {
        WaitFor([&] { return w->isVisible(); });
        const int rows = w->List()->ItemCount();
        const int fits = w->List()->viewport()->height() / w->List()->RowHeight();
        allShown = fits >= rows || w->height() >= avail.height() - 48;
        sizable = w->minimumSize() != w->maximumSize();
        maximises = w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
        w->resize(w->width() + 30, w->height() - 20);
        w->move(avail.left() + 20, avail.top() + 30);
        QCoreApplication::processEvents();
        left = w->geometry();
    });
    EXPECT_TRUE(allShown);
    EXPECT_TRUE(sizable);
    EXPECT_TRUE(maximises);
    const ListPlace kept = StoredListPlace(ListPlaceSlot::DriveInfo);
    EXPECT_EQ(QSize(kept.cx, kept.cy), left.size());
    QRect again;
    WithWindow([] { return ShowDriveInfoWindow(0, 'T'); }, [&](ListWindow* w) {
        WaitFor([&] { return w->isVisible(); });
        again = w->geometry();
    });
    EXPECT_EQ(again.size(), left.size());
    EXPECT_EQ(QPoint(kept.x, kept.y), QPoint(avail.left() + 20, avail.top() + 30));
}

TEST_F(InfoWindowTest, DriveWithoutAllocationFiguresClosesAtOnceWithoutAMessage) {
    InstallBoxSeam();
    ModalAnswerer answerer;
    TempTree tree;
    DriveScope scope(("T=" + tree.Root()).c_str());
    EXPECT_EQ(ShowDriveInfoWindow(0, 'Q'), 1u);
    EXPECT_TRUE(answerer.texts.isEmpty());
    EXPECT_EQ(OpenInfoWindow(), nullptr);
}

TEST_F(InfoWindowTest, SaveAsOffersEachWindowsOwnName) {
    InstallBoxSeam();
    ModalAnswerer answerer;
    TempTree tree;
    DriveScope scope(("T=" + tree.Root()).c_str());
    auto saveAs = [&](ListWindow* w) {
        answerer.Plan(Answer::Cancel);
        WinSendMsg(w->Handle(), WM_COMMAND, IDM_SAVEAS);
    };
    WithWindow([] { return ShowSysInfoWindow(0); }, saveAs);
    WithWindow([] { return ShowDriveInfoWindow(0, 'T'); }, saveAs);
    ASSERT_EQ(answerer.offered.size(), 2);
    EXPECT_TRUE(answerer.offered[0].endsWith("KVNSys.Dat")) << answerer.offered[0].toStdString();
    EXPECT_TRUE(answerer.offered[1].endsWith("KVNDrive.Dat")) << answerer.offered[1].toStdString();
}

} // namespace
