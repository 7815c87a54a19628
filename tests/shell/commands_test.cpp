// SPDX-License-Identifier: MIT
// The dispatchers and the menus' variable parts under offscreen. Lock, sleep and the pointer
// files go through their seams and real files; nothing here locks or suspends the machine.
#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <fstream>
#include <sys/stat.h>

#include "../scoped_env.h"
#include "core/appstate.h"
#include "gui_fixture.h"
#include "monitors/spool.h"
#include "platform/drives.h"
#include "platform/spooler.h"
#include "pm/desktopactions.h"
#include "pm/menu.h"
#include "pm/pointers.h"
#include "pm/window.h"
#include "qtwait.h"
#include "shell/commandids.h"
#include "shell/commands.h"
#include "shell/menus.h"
#include "shell/resource.h"
#include "utility/programlist.h"
#include "utility/smalldialogs.h"

namespace {

// Sends menu commands through the dispatchers and checks what follows: menu items, message boxes,
// posted messages, files and the outside commands started. The fixture puts a recorder in place of
// DesktopCommands.Run, which notes each argument list in Ran and answers from Answers and Reply,
// so a test sets those two before it acts. These variables outlive a test and are cleared in
// SetUp. Menu items show the state of the last SetLoggerMenuState call, so a test calls it again
// after changing a handle or a file.
std::vector<std::vector<std::string>> Ran;
std::vector<int> Answers; // exit status of each run in turn; 1 once they are used up
// Given to every run that asks for output, and not used up as Answers is.
std::string Reply;

class CommandsTest : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        Ran.clear();
        Answers.clear();
        Reply.clear();
        // Nothing is executed here. A run no test prepared for returns 1, so an unexpected command
        // looks failed rather than done.
        DesktopCommands.Run = [](const std::vector<std::string>& argv, std::string* out) {
            Ran.push_back(argv);
            if (out)
                *out = Reply;
            int rc = Answers.empty() ? 1 : Answers.front();
            if (!Answers.empty())
                Answers.erase(Answers.begin());
            return rc;
        };
        // The answer about suspending is kept between calls, so one left by an earlier test would
        // hide this test's Reply.
        ForgetPowerState();
        menu_ = WinLoadMenu(nullptr, PopupMenuItems, PopupMenuItemCount);
    }
    void TearDown() override {
        delete menu_;
        DesktopCommands = DesktopCommandSeam{};
        ForgetPowerState();
        // A null pointer brings back the system's own arrow, in case a test left a replacement.
        WinSetSysPointerData(HWND_DESKTOP, SPTR_ARROW, nullptr);
        // The tests store made-up numbers in these handles. They are zeroed before the base class
        // cleans up, so that no later code takes them for open ones.
        AppState.LogHandle = 0;
        AppState.ApmHandle = 0;
        GuiTest::TearDown();
    }
    // The id must exist in the menu, since the item found is used without a check.
    bool Enabled(uint32_t id) { return MenuItemById(menu_, id)->isEnabled(); }
    QMenu* menu_ = nullptr;
};

struct SleepCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    bool apm;
    const char* reply;
    bool enabled;
};
class SleepMenuTest : public CommandsTest, public ::testing::WithParamInterface<SleepCase> {};

TEST_P(SleepMenuTest, SleepIsOfferedOnlyWithPowerManagementThatCanSuspend) {
    const SleepCase& c = GetParam();
    // Only zero or not zero matters to this test; 7 is no open handle.
    AppState.ApmHandle = c.apm ? 7 : 0;
    Reply = c.reply;
    Answers = {0};
    SetLoggerMenuState(menu_);
    EXPECT_EQ(Enabled(IDM_SLEEP), c.enabled);
    // Drops the query made for the menu. The suspend command must then be the first run, which
    // holds only if the dispatcher uses the remembered answer instead of asking again.
    Ran.clear();
    Answers = {0};
    // Goes straight to the dispatcher, past the disabled menu item, so the command itself has to
    // refuse when sleep is not offered.
    DoCommand(0, IDM_SLEEP);
    bool suspended = !Ran.empty() && Ran[0] == std::vector<std::string>{"systemctl", "suspend"};
    EXPECT_EQ(suspended, c.enabled);
}

INSTANTIATE_TEST_SUITE_P(Power, SleepMenuTest,
                         ::testing::Values(SleepCase{"NoApm", false, "s \"yes\"\n", false},
                                           SleepCase{"CannotSuspend", true, "s \"na\"\n", false},
                                           SleepCase{"CanSuspend", true, "s \"yes\"\n", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandsTest, LoggerItemsWhileLoggingAndAfter) {
    std::ofstream(Path("korvane.bak")) << "old\n";
    // Any nonzero handle stands for a running log. While it runs, the log can be neither viewed
    // nor deleted, but the backup can still be viewed.
    AppState.LogHandle = 42;
    SetLoggerMenuState(menu_);
    EXPECT_EQ(MenuItemById(menu_, IDM_STARTLOG)->text(), "&Stop Log");
    EXPECT_FALSE(Enabled(IDM_VIEWLOG));
    EXPECT_FALSE(Enabled(IDM_DELETELOGS));
    EXPECT_TRUE(Enabled(IDM_VIEWBACKUP));

    AppState.LogHandle = 0;
    std::ofstream(Path("korvane.log")) << "line\n";
    // With the backup gone and a log present, the view and backup items swap their states from the
    // first half.
    unlink(Path("korvane.bak").c_str());
    SetLoggerMenuState(menu_);
    EXPECT_EQ(MenuItemById(menu_, IDM_STARTLOG)->text(), "&Start Log");
    EXPECT_TRUE(Enabled(IDM_VIEWLOG));
    EXPECT_TRUE(Enabled(IDM_DELETELOGS));
    EXPECT_FALSE(Enabled(IDM_VIEWBACKUP));

    DoCommand(0, IDM_DELETELOGS); // the box answers OK
    EXPECT_FALSE(Exists("korvane.log"));
    SetLoggerMenuState(menu_);
    EXPECT_FALSE(Enabled(IDM_VIEWLOG));
}

TEST_F(CommandsTest, ViewLogHandsTheViewerTheLogAsOneArgument) {
    ASSERT_EQ(mkdir(Path("with blank").c_str(), 0755), 0);
    std::ofstream(Path("with blank/korvane.log")) << "line\n";
    const std::string viewer = Path("viewer.sh");
    // The script writes its argument count and first argument, a line each, to a file named after
    // itself. A path split at the blank would show a count of 2.
    std::ofstream(viewer) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.args\"\n";
    ASSERT_EQ(chmod(viewer.c_str(), 0755), 0);
    CopyText(AppState.Settings.ViewerPath, SettingsPathSize, viewer.c_str());
    // The setting holds a drive path, but the viewer must get the host path: C: stands for the
    // test's directory.
    CopyText(AppState.Settings.LogPath, SettingsPathSize, "C:\\with blank\\korvane.log");
    DoCommand(0, IDM_VIEWLOG);
    std::string args;
    QDeadlineTimer deadline(10000);
    // The viewer is a separate process, so its file may be missing or half written at first. The
    // loop reads it again until it is complete or ten seconds have passed.
    while (!deadline.hasExpired()) {
        std::ifstream in(viewer + ".args");
        // With a zero byte as the delimiter, getline takes the whole file, newlines included.
        std::getline(in, args, '\0');
        // In "1\n/path\n" the first newline is at index 1, so a search from 2 finds only the one
        // that ends the path.
        if (args.find('\n', 2) != std::string::npos)
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(args, "1\n" + Path("with blank/korvane.log") + "\n");
}

TEST_F(CommandsTest, ProgramWithAnEmptyPathIsMissingAndTheNextKeepsItsId) {
    // AddProgram puts each new entry first: the list reads Third, Empty, First.
    ProgramRecord r{};
    CopyText(r.Title, sizeof r.Title, "First");
    CopyText(r.ProgramPath, sizeof r.ProgramPath, "first.exe");
    AddProgram(r);
    CopyText(r.Title, sizeof r.Title, "Empty");
    r.ProgramPath[0] = 0;
    AddProgram(r);
    CopyText(r.Title, sizeof r.Title, "Third");
    CopyText(r.ProgramPath, sizeof r.ProgramPath, "third.exe");
    AddProgram(r);
    FillPopupMenus(menu_);
    FillPopupMenus(menu_); // a second showing lists each program once
    std::vector<std::pair<uint32_t, QString>> items;
    for (QAction* a : SubmenuOf(menu_, IDM_PROGRAMS)->actions())
        if (!a->isSeparator())
            items.emplace_back(a->data().toUInt(), a->text());
    EXPECT_EQ(items,
              (std::vector<std::pair<uint32_t, QString>>{{IDM_PROGRAMMAINT, "Program &Maint..."},
                                                         {IDM_PROGRAMFIRST, "Third"},
                                                         {IDM_PROGRAMFIRST + 2, "First"}}));
}

TEST_F(CommandsTest, DriveTwoPickedAsFBecomesTheSecondLetterAndRefreshes) {
    ASSERT_EQ(mkdir(Path("f").c_str(), 0700), 0);
    setenv("KORVANE_DRIVES", ("C=" + dir_ + ";F=" + Path("f")).c_str(), 1);
    ReloadDriveMap();
    AppState.HwndStatus = 0x77;
    // The dialog blocks inside DoCommand, so the steps that answer it are handed over beforehand.
    // Its controls are found by object names that are their ids in decimal.
    WithModal({[&](QWidget* d) {
                  auto* list = d->findChild<QListWidget*>(QString::number(IDL_DRIVELIST));
                  list->setCurrentItem(list->findItems("F:", Qt::MatchStartsWith).value(0));
                  d->findChild<QAbstractButton*>(QString::number(DID_OK))->click();
              }},
              [&] { EXPECT_EQ(DoCommand(0, IDM_DRIVE2), 1); });
    // Reads exactly three letters, without relying on a terminating zero.
    EXPECT_EQ(std::string(AppState.Settings.MonitorDrives, 3), "CFE");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].window, HWND(0x77));
    // The choice is followed by a posted timer message, so that the line is refreshed without
    // waiting for the next tick.
    EXPECT_EQ(posts[0].msg, WM_TIMER);
    EXPECT_EQ(posts[0].mp1, 0u);
}

TEST_F(CommandsTest, LockupTriesTheSessionsLockersInTurn) {
    // The first locker fails and the second succeeds, so both are run and no box appears.
    Answers = {1, 0};
    DoCommand(0, IDM_LOCKUP);
    ASSERT_EQ(Ran.size(), 2u);
    EXPECT_EQ(Ran[0], (std::vector<std::string>{"loginctl", "lock-session"}));
    EXPECT_EQ(Ran[1], (std::vector<std::string>{"xdg-screensaver", "lock"}));
    EXPECT_TRUE(boxes.empty());

    // With no answers left every run returns 1, so all lockers fail and the user is told.
    Answers.clear();
    DoCommand(0, IDM_LOCKUP);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The screen could not be locked: no screen locker answered.");
}

TEST_F(CommandsTest, AllQueuesFailureNamesThePrintQueues) {
    setenv("CUPS_SERVER", "127.0.0.1:1", 1); // nothing listens there
    SplSetTimeouts(500, 500);
    DoCommand(0, IDM_HOLDALL);
    // Unset before the first ASSERT, which would leave the test early and keep the variable set
    // for later ones.
    unsetenv("CUPS_SERVER");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Error Condition");
    const std::string tail = "\n\nAccessing print queues.";
    // The size is checked first, because the unsigned subtraction below would wrap for a shorter
    // text.
    ASSERT_GE(boxes[0].text.size(), tail.size());
    EXPECT_EQ(boxes[0].text.substr(boxes[0].text.size() - tail.size()), tail);
}

TEST_F(CommandsTest, PointerFromAFileAndBack) {
    ScopedEnv x11("WAYLAND_DISPLAY", nullptr);
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(Path("arrow.png"))));
    std::ofstream(Path("bad.ptr")) << "not a picture";
    auto choose = [&](const std::string& file) {
        return [file](QWidget* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Change MOUSE pointer");
            // Typed, as a user would, so that the choice does not wait for the file view.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(file));
            // Accepted as OK does, without the wait for the file view to load.
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        };
    };
    WithModal({choose(Path("arrow.png"))}, [&] { DoOptionsCommand(0, IDM_MOUSECHANGE); });
    EXPECT_TRUE(SysPointerReplaced(SPTR_ARROW));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Pointer sucessfully changed.", 0), 0u);
    EXPECT_NE(boxes[0].text.find(Path("arrow.png")), std::string::npos);

    WithModal({choose(Path("bad.ptr"))}, [&] { DoOptionsCommand(0, IDM_MOUSECHANGE); });
    EXPECT_FALSE(SysPointerReplaced(SPTR_ARROW));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, "Error: Pointer file not found or not a valid pointer");

    WithModal({choose(Path("arrow.png"))}, [&] { DoOptionsCommand(0, IDM_MOUSECHANGE); });
    DoOptionsCommand(0, IDM_MOUSERESET);
    EXPECT_EQ(boxes.back().text, "OK to reset MOUSE pointer ?\n");
    EXPECT_FALSE(SysPointerReplaced(SPTR_ARROW));
}

// The pointer choice lists Xcursor files, which have no ending, beside the pointer and picture
// files, and no other file until "All files" is chosen.
TEST_F(CommandsTest, PointerChoiceListsXcursorFilesWithoutAnEnding) {
    for (const char* f : {"left_ptr", "arrow.PTR", "notes.txt"})
        std::ofstream(Path(f)) << "x";
    ASSERT_EQ(mkdir(Path("themes").c_str(), 0755), 0);
    QStringList pointers, all;
    WithModal(
        {[&](QWidget* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(dialog, nullptr);
            QAbstractProxyModel* proxy = dialog->proxyModel();
            ASSERT_NE(proxy, nullptr);
            auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
            ASSERT_NE(files, nullptr);
            auto listed = [&] {
                QStringList names;
                const QModelIndex dir =
                    proxy->mapFromSource(files->index(QString::fromStdString(dir_)));
                for (int r = 0; r < proxy->rowCount(dir); ++r)
                    names << proxy->index(r, 0, dir).data().toString();
                names.sort();
                return names;
            };
            EXPECT_TRUE(QTest::qWaitFor([&] { return listed().contains("left_ptr"); }, 10000));
            pointers = listed();
            auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
            ASSERT_NE(types, nullptr);
            types->setCurrentIndex(1);
            emit types->activated(1); // as a user's choice in the box does
            emit types->textActivated(types->itemText(1));
            EXPECT_TRUE(QTest::qWaitFor([&] { return listed().contains("notes.txt"); }, 10000));
            all = listed();
            dialog->reject();
        }},
        [&] { DoOptionsCommand(0, IDM_MOUSECHANGE); });
    EXPECT_TRUE(pointers.contains("left_ptr")) << pointers.join(" ").toStdString();
    EXPECT_TRUE(pointers.contains("arrow.PTR"));
    EXPECT_TRUE(pointers.contains("themes"));
    EXPECT_FALSE(pointers.contains("notes.txt"));
    EXPECT_TRUE(all.contains("notes.txt")) << all.join(" ").toStdString();
}

// In a Wayland session no program sets the desktop's pointer: the box says what changed.
TEST_F(CommandsTest, PointerBoxInAWaylandSessionSaysWhatChanged) {
    ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-9");
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(QString::fromStdString(Path("arrow.png"))));
    WithModal({[&](QWidget* d) {
                  auto* name = d->findChild<QLineEdit*>("fileNameEdit");
                  ASSERT_NE(name, nullptr);
                  name->setText(QString::fromStdString(Path("arrow.png")));
                  static_cast<QDialog*>(d)->done(QDialog::Accepted);
              }},
              [&] { DoOptionsCommand(0, IDM_MOUSECHANGE); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("Pointer changed for Korvane's windows and for the programs "
                                  "started from now on.",
                                  0),
              0u)
        << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("Wayland lets no program set the pointer"), std::string::npos);
    DoOptionsCommand(0, IDM_MOUSERESET);
}

// The pop-up menu's Fast Find and process status items reach their windows through the
// dispatcher; the windows' own behaviour is tested in tests/find and tests/pstat.
TEST_F(CommandsTest, DispatcherOpensTheFindAndProcessStatusWindows) {
    EXPECT_EQ(DoCommand(0, IDM_FASTFIND), 1);
    HWND find = AppState.HwndFind;
    ASSERT_NE(find, 0u);
    auto* findWindow = qobject_cast<QWidget*>(ObjectOfHandle(find));
    ASSERT_NE(findWindow, nullptr);
    EXPECT_TRUE(findWindow->window()->isVisible());
    EXPECT_EQ(DoCommand(0, IDM_FASTFIND), 1);
    EXPECT_EQ(AppState.HwndFind, find) << "one Find window at a time";
    delete findWindow;
    EXPECT_EQ(AppState.HwndFind, 0u);

    EXPECT_EQ(DoCommand(0, IDM_PSTAT), 1);
    HWND pstat = AppState.HwndPStat;
    ASSERT_NE(pstat, 0u);
    auto* pstatWindow = qobject_cast<QWidget*>(ObjectOfHandle(pstat));
    ASSERT_NE(pstatWindow, nullptr);
    EXPECT_TRUE(pstatWindow->window()->isVisible());
    WinPostMsg(pstat, WM_QUIT);
    EXPECT_TRUE(WaitFor([] { return AppState.HwndPStat == 0; }));
}

} // namespace
