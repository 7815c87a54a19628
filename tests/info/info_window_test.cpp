// SPDX-License-Identifier: MIT
// The information windows under offscreen: each view's title, header and rows as the window
// shows them, the view kept for the next opening, the drive Summary and its quiet failure,
// the task list entries and the save names; the System view's queue rows from the spool worker
// against a server that never answers and against a private cupsd.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "../listwin/modal_answerer.h"
#include "core/appstate.h"
#include "core_support.h"
#include "cupsd_harness.h"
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
#include "services/spool_worker.h"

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
        SysInfoView = IDM_SYSINFOSYSTEM;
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
                                 colors = ShowView(w, IDM_SYSINFOCOLORS);
                                 pm = ShowView(w, IDM_SYSINFOPM);
                                 hardware = ShowView(w, IDM_SYSINFOHARDWARE);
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
    EXPECT_EQ(SysInfoView, IDM_SYSINFOHARDWARE);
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

void PostToGui(std::function<void()> fn) {
    QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
}

// A print server that takes connections and never says a word: the kernel completes each
// connect from the backlog, nobody reads.
struct SilentServer {
    int fd = -1;
    int port = 0;
    SilentServer() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(fd, 16) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port = ntohs(a.sin_port);
    }
    ~SilentServer() {
        if (fd >= 0)
            close(fd);
    }
};

// The System view opens wide and tall enough for its rows, within the work area (at scale 2
// too: info_window_scale2), and rows that arrive later (the queue rows) widen and lengthen it
// while the user has not sized it.
TEST_F(InfoWindowTest, SysInfoFitsItsRowsAndGrowsForLateOnes) {
    bool checked = false;
    WithWindow([] { return ShowSysInfoWindow(0); },
               [&](ListWindow* w) {
                   const QRect avail = w->screen()->availableGeometry();
                   auto fits = [&] {
                       QApplication::processEvents();
                       const bool wide = w->List()->horizontalScrollBar()->maximum() == 0 ||
                                         w->frameGeometry().width() >= avail.width();
                       const bool tall = w->List()->verticalScrollBar()->maximum() == 0 ||
                                         w->frameGeometry().height() >= avail.height();
                       return wide && tall && avail.contains(w->frameGeometry());
                   };
                   EXPECT_TRUE(WaitFor(fits, 5000)) << "window " << w->frameGeometry().width()
                                                    << "x" << w->frameGeometry().height() << " on "
                                                    << avail.width() << "x" << avail.height();
                   const QSize opened = w->size();
                   const std::string late = std::string(15, ' ') + std::string(140, 'q');
                   w->List()->Lines()->Append(std::vector<std::string>(25, late));
                   EXPECT_TRUE(WaitFor(fits, 5000));
                   EXPECT_TRUE(w->width() > opened.width() ||
                               w->frameGeometry().width() >= avail.width());
                   EXPECT_TRUE(w->height() > opened.height() ||
                               w->frameGeometry().height() >= avail.height());
                   // Sized by the user, the window keeps that size.
                   const QSize chosen = w->size() - QSize(40, 40);
                   w->resize(chosen);
                   w->List()->Lines()->Append(std::vector<std::string>(5, late + late));
                   QApplication::processEvents();
                   EXPECT_EQ(w->size(), chosen);
                   checked = true;
               });
    EXPECT_TRUE(checked);
}

constexpr int QueueCountRow = 29; // after the system values, swap, profiles, APM, verify, country

// The spool worker reads the print server once, when its thread first asks; ctest runs each
// case in a process of its own.
class SysInfoQueuesTest : public InfoWindowTest {
  protected:
    void StartWorkerFor(const std::string& server) {
        if (SpoolWorkerRunning())
            GTEST_SKIP() << "the spool worker already watches another server";
        setenv("CUPS_SERVER", server.c_str(), 1);
        StartSpoolWorker(PostToGui, {});
    }
};

// With a server that never answers, the window opens at once with every other row, says the
// spooler is being asked, and then that it could not tell; the GUI thread was never held.
TEST_F(SysInfoQueuesTest, ASilentServerLeavesTheWindowOpenAtOnceAndSaysUnknown) {
    SilentServer silent;
    ASSERT_GT(silent.port, 0);
    StartWorkerFor("127.0.0.1:" + std::to_string(silent.port));
    QElapsedTimer opened;
    qint64 openMs = -1;
    Shown asking, failed;
    bool answered = false;
    opened.start();
    WithWindow([] { return ShowSysInfoWindow(0); },
               [&](ListWindow* w) {
                   openMs = opened.elapsed();
                   asking = Capture(w);
                   answered = WaitFor(
                       [&] {
                           return w->List()->ItemCount() > QueueCountRow &&
                                  !w->List()->ItemText(QueueCountRow).starts_with("Asking");
                       },
                       30000);
                   failed = Capture(w);
               });
    EXPECT_GE(openMs, 0);
    // Held by the spooler, the window would wait out the reply wait (5 s) for the silent
    // server; building the other rows alone takes over half a second on a loaded machine.
    EXPECT_LT(openMs, 2500) << "the window waited for the spooler";
    ASSERT_EQ(asking.rows.size(), QueueCountRow + 1);
    EXPECT_TRUE(asking.rows[28].endsWith("Country code, Code page"));
    EXPECT_EQ(asking.rows[QueueCountRow].toStdString(),
              "Asking...      Total printer queues configured");
    ASSERT_TRUE(answered) << "no answer from the spool worker";
    ASSERT_EQ(failed.rows.size(), QueueCountRow + 1);
    EXPECT_EQ(failed.rows[QueueCountRow].toStdString(),
              "Unknown        Total printer queues configured");
}

// A server that answers: the count and one row per queue, in the spooler's order, as the
// System view has always shown them.
TEST_F(SysInfoQueuesTest, QueueRowsFollowFromAPrivateCupsd) {
    cupsd_harness::Cupsd cupsd;
    if (!cupsd.Start())
        GTEST_SKIP() << "no private cupsd: " << cupsd.Error();
    ASSERT_TRUE(cupsd.AddQueue({"HeldQ", "file:/dev/null", "Laser, 2nd floor", {}, true, 0}));
    ASSERT_TRUE(cupsd.AddQueue({"OpenQ", "file:/dev/null", "Inkjet \x1b[1m", {}, false, 0}));
    StartWorkerFor(cupsd.Socket());
    Shown filled;
    bool answered = false;
    WithWindow([] { return ShowSysInfoWindow(0); },
               [&](ListWindow* w) {
                   answered = WaitFor(
                       [&] {
                           return w->List()->ItemCount() > QueueCountRow &&
                                  !w->List()->ItemText(QueueCountRow).starts_with("Asking");
                       },
                       30000);
                   filled = Capture(w);
               });
    ASSERT_TRUE(answered);
    ASSERT_EQ(filled.rows.size(), QueueCountRow + 3) << filled.rows.join("\n").toStdString();
    EXPECT_EQ(filled.rows[QueueCountRow].toStdString(),
              "2              Total printer queues configured");
    const QString blanks(15, ' ');
    EXPECT_TRUE(filled.rows[QueueCountRow + 1].startsWith(
        blanks + "Name=Laser, 2nd floor, Port=/dev/null, Phys=HeldQ, Driver="))
        << filled.rows[QueueCountRow + 1].toStdString();
    EXPECT_TRUE(filled.rows[QueueCountRow + 1].endsWith(" (Held)"));
    // The server's control characters are made visible, not passed to the list.
    EXPECT_TRUE(filled.rows[QueueCountRow + 2].startsWith(
        blanks + "Name=Inkjet \\e[1m, Port=/dev/null, Phys=OpenQ, Driver="))
        << filled.rows[QueueCountRow + 2].toStdString();
    EXPECT_TRUE(filled.rows[QueueCountRow + 2].endsWith(" (Released)"));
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
    WithWindow([] { return ShowDriveInfoWindow(0, 'T'); },
               [&](ListWindow* w) {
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
    WithWindow([] { return ShowDriveInfoWindow(0, 'T'); },
               [&](ListWindow* w) {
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
