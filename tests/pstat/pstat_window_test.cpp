// SPDX-License-Identifier: MIT
// The process status window under offscreen, watching processes the test starts: the views'
// rows, refreshes in place, the walk back through the views, the kill and its refusals, and
// the copy of a view.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <semaphore.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../listwin/modal_answerer.h"
#include "core/appstate.h"
#include "core/seam.h"
#include "listwin/resource.h"
#include "platform/codepage.h"
#include "pm/menu.h"
#include "pstat/pstat.h"
#include "pstat/pstat_window.h"
#include "pstat/resource.h"
#include "shell/resource.h"

extern char** environ;

namespace {

const QString Bar = QString::fromUtf8("\u2502");

// A pstat_child with the given number of threads, ready when this returns.
pid_t StartChild(int threads, bool busy = false) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::string count = std::to_string(threads);
    char* argv[] = {const_cast<char*>(PSTAT_CHILD), count.data(),
                    busy ? const_cast<char*>("busy") : nullptr, nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, PSTAT_CHILD, &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char ready[6];
    if (pid > 0 && read(fds[0], ready, sizeof ready) != sizeof ready)
        pid = -1;
    close(fds[0]);
    return pid;
}

void StopChild(pid_t& pid) {
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

std::set<std::string> TasksOf(pid_t pid) {
    std::set<std::string> tids;
    std::string dir = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') {
                char hex[32];
                snprintf(hex, sizeof hex, "%0*llx", PidWidth(), std::stoull(e->d_name));
                tids.insert(hex);
            }
        closedir(d);
    }
    return tids;
}

QString Hex4(PID pid) {
    return QString::asprintf("%04llx", static_cast<unsigned long long>(pid));
}

class PStatWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAppState();
        AppState.OwnPid = PID(getpid());
        AppState.Settings.PStatRefresh = 10;
        HideSelf = 1;
        InstallBoxSeam();
        child_ = StartChild(3);
        ASSERT_GT(child_, 0);
    }
    void TearDown() override {
        if (HWND h = AppState.HwndPStat) {
            WinPostMsg(h, WM_QUIT);
            WaitFor([] { return AppState.HwndPStat == 0; });
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        StopChild(child_);
        StopChild(other_);
        Seam = ShellSeam{};
    }

    // Opens the window and waits for its first Load view.
    void Open() {
        HWND h = OpenPStatWindow();
        window_ = qobject_cast<PStatWindow*>(PmWindowOf(h));
        ASSERT_NE(window_, nullptr);
        QObject::connect(window_, &PStatWindow::Refreshed, window_, [this](uint16_t view) {
            ++refreshes_;
            lastView_ = view;
        });
        ASSERT_TRUE(WaitFor([this] { return refreshes_ > 0; }));
        ASSERT_EQ(lastView_, IDM_PSTATLOAD);
    }
    // Runs a command and waits for the refresh it brings.
    bool Refresh(uint32_t command) {
        int before = refreshes_;
        WinPostMsg(window_->Handle(), WM_COMMAND, command);
        return WaitFor([&] { return refreshes_ > before; });
    }
    ListView* List() const { return window_->List(); }
    QString Row(int row) const { return QString::fromStdString(List()->ItemText(row)); }
    int RowOf(PID pid) const {
        for (int i = 0; i < List()->ItemCount(); ++i)
            if (RowPid(List()->ItemText(i).c_str()) == pid)
                return i;
        return -1;
    }
    // The rows that end with (or contain) a text.
    int RowsWith(const QString& text, bool atEnd = true) const {
        int n = 0;
        for (int i = 0; i < List()->ItemCount(); ++i)
            n += atEnd ? Row(i).endsWith(text) : Row(i).contains(text);
        return n;
    }
    QStringList Cols(int row) const { return Row(row).split(Bar); }
    QPoint RowCentre(int row) {
        const QModelIndex index = List()->model()->index(row, 0);
        List()->scrollTo(index);
        return List()->visualRect(index).center();
    }
    void ClickRow(int row) {
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, RowCentre(row));
    }
    void Escape() { QTest::keyClick(List(), Qt::Key_Escape); }
    QString Title() const { return window_->windowTitle(); }
    QString Header() const { return window_->Header()->text(); }
    bool Enabled(QMenu* menu, uint32_t id) const { return MenuItemById(menu, id)->isEnabled(); }

    pid_t child_ = -1;
    pid_t other_ = -1;
    PStatWindow* window_ = nullptr;
    int refreshes_ = 0;
    uint16_t lastView_ = 0;
    ModalAnswerer answerer_;
};

TEST_F(PStatWindowTest, ChildAppearsInLoadAndSummaryWithItsThreads) {
    Open();
    EXPECT_EQ(Title(), "Korvane PStat Load");
    EXPECT_EQ(Header().toStdString(), ViewHeader(IDM_PSTATLOAD));
    const int row = RowOf(PID(child_));
    ASSERT_GE(row, 0);
    QStringList load = Cols(row);
    ASSERT_EQ(load.size(), 5);
    EXPECT_EQ(load[2], "  3");
    EXPECT_EQ(load[4], QString(PSTAT_CHILD).toLower());
    // The program's own process is hidden, and without /D its item is not offered.
    EXPECT_EQ(RowOf(PID(getpid())), -1);
    EXPECT_EQ(MenuItemById(window_->Menu(), IDM_HIDESELF), nullptr);

    ASSERT_TRUE(Refresh(IDM_PSTATSUMMARY));
    EXPECT_EQ(Title(), "Korvane PStat Summary");
    const int srow = RowOf(PID(child_));
    ASSERT_GE(srow, 0);
    QStringList summary = Cols(srow);
    ASSERT_EQ(summary.size(), 10);
    EXPECT_EQ(RowPid(summary[1].toUtf8().constData()), PID(getpid()));
    EXPECT_EQ(summary[4], "  3");
    EXPECT_EQ(summary[8], " 32");
    EXPECT_EQ(summary[9], QString(PSTAT_CHILD).toLower());

    // Opening again brings the same window forward.
    EXPECT_EQ(OpenPStatWindow(), window_->Handle());
}

// A first opening widens for its rows as they come (the whole program names), within the
// work area; the header alone cut them.
TEST_F(PStatWindowTest, FirstOpeningShowsWholeRows) {
    AppState.Settings.PStatPos = SwpRecord{};
    Open();
    const QRect avail = window_->screen()->availableGeometry();
    EXPECT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        return List()->horizontalScrollBar()->maximum() == 0 ||
               window_->frameGeometry().width() >= avail.width();
    })) << window_->width()
        << " wide, rows scroll by " << List()->horizontalScrollBar()->maximum();
    EXPECT_TRUE(avail.contains(window_->frameGeometry()));
}

TEST_F(PStatWindowTest, LoadSharesComeFromTwoSnapshots) {
    // Four spinning threads hold their share even on a loaded machine.
    other_ = StartChild(4, true);
    ASSERT_GT(other_, 0);
    Open();
    // The first refresh compares a snapshot with itself.
    for (int i = 0; i < List()->ItemCount(); ++i)
        ASSERT_TRUE(Cols(i).value(3).endsWith("  0 %")) << Cols(i).join('|').toStdString();
    QTest::qWait(300);
    ASSERT_TRUE(Refresh(IDM_REFRESHNOW));
    const int row = RowOf(PID(other_));
    ASSERT_GE(row, 0);
    QString load = Cols(row)[3];
    EXPECT_GT(load.mid(1, 3).trimmed().toInt(), 0) << load.toStdString();
}

TEST_F(PStatWindowTest, RefreshesInPlaceAndModulesKeepTheirRows) {
    Open();
    const int row = RowOf(PID(child_));
    ASSERT_GE(row, 0);
    ClickRow(row);
    ASSERT_EQ(window_->SelectedPid(), PID(child_));
    QString first = Row(0);
    const int scroll = List()->verticalScrollBar()->value();
    const int count = List()->ItemCount();
    // The timer starts by two posted messages, which may come after the first rows.
    EXPECT_TRUE(
        WaitFor([this] { return window_->AutoRefresh() && window_->TimerRunning(TID_PSTAT); }));

    ASSERT_TRUE(Refresh(IDM_REFRESHNOW));
    const int now = RowOf(PID(child_));
    EXPECT_EQ(List()->Highlighted(), now);
    EXPECT_EQ(window_->SelectedPid(), PID(child_));
    // The view stays where it was; it moves only as far as keeping the highlight in sight
    // needs when processes above it came or went meanwhile, or as far as a shorter list
    // pulls a view that was scrolled to its end.
    EXPECT_LE(std::abs(List()->verticalScrollBar()->value() - scroll),
              std::abs(now - row) + std::abs(List()->ItemCount() - count));

    // A module view stops the timer and keeps its rows until it is taken again.
    ASSERT_TRUE(Refresh(IDM_MODULEDLLS));
    EXPECT_EQ(Title(), "Korvane Module Status");
    ASSERT_TRUE(WaitFor([this] { return !window_->AutoRefresh(); }));
    EXPECT_FALSE(window_->TimerRunning(TID_PSTAT));
    EXPECT_GT(RowsWith("libqt6core", false), 0);
    first = Row(0);
    const int modules = List()->ItemCount();
    WinPostMsg(window_->Handle(), UM_PSTATRATE); // a new rate leaves a stopped timer stopped
    ASSERT_TRUE(PostedHandled(window_));
    EXPECT_FALSE(window_->AutoRefresh());
    EXPECT_EQ(Row(0), first);
    EXPECT_EQ(List()->ItemCount(), modules);
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, RowCentre(0));
    ASSERT_TRUE(PostedHandled(window_));
    EXPECT_EQ(window_->View(), IDM_MODULEDLLS);
    ASSERT_TRUE(Refresh(IDM_REFRESHNOW));
    EXPECT_GT(RowsWith("libqt6core", false), 0);

    ASSERT_TRUE(Refresh(IDM_MODULEFILESYS));
    EXPECT_GT(RowsWith("proc"), 0);
    ASSERT_TRUE(Refresh(IDM_PSTATLOAD));
    EXPECT_TRUE(WaitFor([this] { return window_->TimerRunning(TID_PSTAT); }));
}

TEST_F(PStatWindowTest, DoubleClickOpensThreadsAndEscapeWalksBack) {
    Open();
    ASSERT_TRUE(Refresh(IDM_PSTATSUMMARY));
    const int row = RowOf(PID(child_));
    ASSERT_GE(row, 0);
    ClickRow(row);
    EXPECT_EQ(window_->SelectedPid(), PID(child_));
    EXPECT_TRUE(Enabled(window_->Menu(), IDM_THREADS));
    EXPECT_TRUE(Enabled(window_->Menu(), IDM_KILLPID));

    // The pop-up offers the kill for the chosen process.
    QTest::mouseClick(List()->viewport(), Qt::RightButton, {}, RowCentre(row));
    EXPECT_TRUE(WaitFor([this] { return window_->Popup()->isVisible(); }));
    EXPECT_TRUE(Enabled(window_->Popup(), IDM_KILLPID));
    window_->Popup()->close();

    int before = refreshes_;
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, RowCentre(row));
    ASSERT_TRUE(WaitFor([&] { return refreshes_ > before && lastView_ == IDM_THREADS; }));
    EXPECT_EQ(Title(), "Korvane Thread Status (PID: " + Hex4(PID(child_)) + ")");
    EXPECT_EQ(Header().toStdString(), ViewHeader(IDM_THREADS));
    std::set<std::string> shown;
    for (int i = 0; i < List()->ItemCount(); ++i)
        shown.insert(Cols(i)[0].toStdString());
    EXPECT_EQ(shown, TasksOf(child_));
    EXPECT_EQ(window_->ReturnView(), IDM_PSTATSUMMARY);

    Escape();
    ASSERT_TRUE(WaitFor([this] { return window_->View() == IDM_PSTATSUMMARY; }));
    Escape();
    ASSERT_TRUE(WaitFor([this] { return window_->View() == IDM_PSTATLOAD; }));
    Escape();
    ASSERT_TRUE(WaitFor([] { return AppState.HwndPStat == 0; }));
}

TEST_F(PStatWindowTest, KillAsksAndTheProcessLeavesAtTheNextRefresh) {
    Open();
    const int row = RowOf(PID(child_));
    ASSERT_GE(row, 0);
    ClickRow(row);
    answerer_.Plan(Answer::Ok);
    int before = refreshes_;
    WinPostMsg(window_->Handle(), WM_COMMAND, IDM_KILLPID);
    ASSERT_TRUE(WaitFor([this] { return !answerer_.texts.isEmpty(); }));
    EXPECT_EQ(answerer_.texts[0], "OK to kill PID: " + Hex4(PID(child_)) + " ?\n");
    EXPECT_EQ(answerer_.titles[0], "Korvane 2.15, by Dremmox");
    const PID killed = PID(child_);
    int status = 0;
    ASSERT_EQ(waitpid(child_, &status, 0), child_);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    child_ = -1;
    ASSERT_TRUE(WaitFor([&] { return refreshes_ > before; }, 5000));
    EXPECT_EQ(RowOf(killed), -1);
    EXPECT_EQ(answerer_.texts.size(), 1);
}

// In the Threads view Kill ends the process the view shows, whichever thread row is
// highlighted, and its box names that process: a thread alone cannot be ended.
TEST_F(PStatWindowTest, KillInTheThreadsViewEndsTheShownProcess) {
    Open();
    ClickRow(RowOf(PID(child_)));
    ASSERT_TRUE(Refresh(IDM_THREADS));
    ASSERT_EQ(List()->ItemCount(), 3);
    ClickRow(2);
    EXPECT_TRUE(Enabled(window_->Menu(), IDM_KILLPID));
    answerer_.Plan(Answer::Ok);
    WinPostMsg(window_->Handle(), WM_COMMAND, IDM_KILLPID);
    ASSERT_TRUE(WaitFor([this] { return !answerer_.texts.isEmpty(); }));
    EXPECT_EQ(answerer_.texts[0], "OK to kill PID: " + Hex4(PID(child_)) + " ?\n");
    int status = 0;
    ASSERT_EQ(waitpid(child_, &status, 0), child_);
    child_ = -1;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

TEST_F(PStatWindowTest, KillRefusesWithoutSelectionOwnProcessAndOnCancel) {
    AppState.AllowHideSelf = 1;
    Open();
    WinPostMsg(window_->Handle(), WM_COMMAND, IDM_KILLPID);
    ASSERT_TRUE(WaitFor([this] { return answerer_.texts.size() == 1; }));
    EXPECT_EQ(answerer_.texts[0], "Unable to kill PID.\nNo PID Selected!");
    EXPECT_EQ(answerer_.titles[0], "Attention");

    // "Hide Korvane" off: the own process shows, and may be chosen, but not ended.
    ASSERT_TRUE(MenuItemById(window_->Menu(), IDM_HIDESELF)->isChecked());
    ASSERT_TRUE(Refresh(IDM_HIDESELF));
    EXPECT_FALSE(MenuItemById(window_->Menu(), IDM_HIDESELF)->isChecked());
    int own = RowOf(PID(getpid()));
    ASSERT_GE(own, 0);
    ClickRow(own);
    WinPostMsg(window_->Handle(), WM_COMMAND, IDM_KILLPID);
    ASSERT_TRUE(WaitFor([this] { return answerer_.texts.size() == 2; }));
    EXPECT_EQ(answerer_.texts[1], "I don't think so!\n");

    ClickRow(RowOf(PID(child_)));
    answerer_.Plan(Answer::Cancel);
    WinPostMsg(window_->Handle(), WM_COMMAND, IDM_KILLPID);
    ASSERT_TRUE(WaitFor([this] { return answerer_.texts.size() == 3; }));
    EXPECT_TRUE(answerer_.texts[2].startsWith("OK to kill PID: "));
    // The box gone and the command's handling over: a kill would have been sent by then.
    ASSERT_TRUE(WaitFor([] { return !QApplication::activeModalWidget(); }));
    ASSERT_TRUE(PostedHandled(window_));
    EXPECT_EQ(kill(child_, 0), 0);
    EXPECT_EQ(waitpid(child_, nullptr, WNOHANG), 0);
    EXPECT_EQ(answerer_.texts.size(), 3);
}

TEST_F(PStatWindowTest, ThreadsOfAProcessThatEndedGoesBack) {
    Open();
    ClickRow(RowOf(PID(child_)));
    const PID gone = PID(child_);
    StopChild(child_);
    WinPostMsg(window_->Handle(), WM_COMMAND, IDM_THREADS);
    ASSERT_TRUE(WaitFor([this] { return answerer_.texts.size() == 1; }));
    EXPECT_EQ(answerer_.texts[0], "PID " + Hex4(gone) + " no longer exists!");
    ASSERT_TRUE(WaitFor([this] { return window_->View() == IDM_PSTATLOAD; }));
}

// A process above the highlighted one ends, so the rows shift up under the highlight: it stays
// on its process, and Kill asks about that process, read at the command. When the process
// itself has gone no row is highlighted and Kill and Threads are off.
TEST_F(PStatWindowTest, HighlightAndKillFollowThePidWhenRowsShift) {
    other_ = StartChild(1);
    ASSERT_GT(other_, 0);
    Open();
    const PID above = PID(child_), watched = PID(other_);
    ASSERT_GE(RowOf(above), 0);
    ASSERT_LT(RowOf(above), RowOf(watched)) << "the later process is listed further down";
    const int before = RowOf(watched);
    ClickRow(before);
    ASSERT_EQ(window_->SelectedPid(), watched);

    StopChild(child_);
    ASSERT_TRUE(Refresh(IDM_REFRESHNOW));
    ASSERT_EQ(RowOf(above), -1);
    EXPECT_LT(RowOf(watched), before); // other processes may end too; new ones come below
    EXPECT_EQ(List()->Highlighted(), RowOf(watched));
    EXPECT_EQ(window_->SelectedPid(), watched);
    EXPECT_TRUE(Enabled(window_->Menu(), IDM_KILLPID));
    answerer_.Plan(Answer::Cancel);
    WinPostMsg(window_->Handle(), WM_COMMAND, IDM_KILLPID);
    ASSERT_TRUE(WaitFor([this] { return answerer_.texts.size() == 1; }));
    EXPECT_EQ(answerer_.texts[0], "OK to kill PID: " + Hex4(watched) + " ?\n");

    // Threads opens for the highlighted process too.
    ASSERT_TRUE(Refresh(IDM_THREADS));
    EXPECT_EQ(Title(), "Korvane Thread Status (PID: " + Hex4(watched) + ")");
    Escape();
    ASSERT_TRUE(WaitFor([&] { return lastView_ == IDM_PSTATLOAD && RowOf(watched) >= 0; }));
    ASSERT_TRUE(Refresh(IDM_REFRESHNOW));
    EXPECT_EQ(window_->SelectedPid(), watched) << "back in Load, on the same process";

    StopChild(other_);
    ASSERT_TRUE(Refresh(IDM_REFRESHNOW));
    EXPECT_EQ(List()->Highlighted(), LIT_NONE);
    EXPECT_EQ(window_->SelectedPid(), 0u);
    EXPECT_FALSE(Enabled(window_->Menu(), IDM_KILLPID));
    EXPECT_FALSE(Enabled(window_->Menu(), IDM_THREADS));
}

// The Threads view of a process that ends: one box for it however many refreshes come while
// the box waits, the view already back on its parent, the timer stopped until the answer.
TEST_F(PStatWindowTest, OneBoxForAVanishedProcess) {
    Open();
    ClickRow(RowOf(PID(child_)));
    ASSERT_TRUE(Refresh(IDM_THREADS));
    ASSERT_TRUE(WaitFor([this] { return window_->TimerRunning(TID_PSTAT); }));
    const PID gone = PID(child_);
    StopChild(child_);
    // The box stays up until the window has had more timer ticks and Threads commands.
    answerer_.hold = true;
    WinPostMsg(window_->Handle(), WM_TIMER, TID_PSTAT);
    for (int i = 0; i < 5; ++i) {
        WinPostMsg(window_->Handle(), WM_TIMER, TID_PSTAT);
        WinPostMsg(window_->Handle(), WM_COMMAND, IDM_THREADS);
    }
    // Posted after them, so it runs once the window has handled them all; posted again until
    // the box is up (it runs in the box's loop then).
    bool looked = false;
    std::function<void()> look = [&] {
        if (!window_->NoticeOpen()) {
            QMetaObject::invokeMethod(window_, look, Qt::QueuedConnection);
            return;
        }
        EXPECT_EQ(window_->View(), IDM_PSTATLOAD);
        EXPECT_FALSE(window_->TimerRunning(TID_PSTAT));
        looked = true;
        answerer_.hold = false;
    };
    QMetaObject::invokeMethod(window_, look, Qt::QueuedConnection);
    ASSERT_TRUE(WaitFor([&] { return looked; }));
    ASSERT_TRUE(WaitFor([this] { return !answerer_.texts.isEmpty() && !window_->NoticeOpen(); }));
    ASSERT_TRUE(PostedHandled(window_)); // the ticks and commands posted behind the box
    ASSERT_EQ(answerer_.texts.size(), 1);
    EXPECT_EQ(answerer_.texts[0], "PID " + Hex4(gone) + " no longer exists!");
    EXPECT_EQ(answerer_.mostBoxes, 1);
    EXPECT_TRUE(WaitFor([this] { return window_->TimerRunning(TID_PSTAT); }));
    EXPECT_EQ(window_->View(), IDM_PSTATLOAD);
}

TEST_F(PStatWindowTest, CopyGivesTitleBlankLineHeaderAndRows) {
    Open();
    // The rows as they stand when the copy is made: the timer may refresh the live list
    // before the test reads it back.
    QObject scope;
    bool copied = false;
    QString rows;
    QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, &scope, [&] {
        copied = true;
        rows.clear();
        for (int i = 0; i < List()->ItemCount(); ++i)
            rows += Row(i) + "\r\n";
    });
    WinPostMsg(window_->Handle(), WM_COMMAND, IDM_COPY);
    ASSERT_TRUE(WaitFor([&] { return copied; }));
    const QString expected = "Korvane PStat Load\r\n\r\n" + Header() + "\r\n" + rows;
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
    EXPECT_TRUE(expected.contains(Bar));
}

TEST_F(PStatWindowTest, SemaphoreAndSharedMemoryViewsListTheObjects) {
    const std::string tag = std::to_string(getpid());
    const std::string semName = "/Korvane-Sem-" + tag, shmName = "/Korvane-Shm-" + tag;
    struct Objects {
        std::string sem, shm;
        sem_t* semaphore = SEM_FAILED;
        int memory = -1;
        ~Objects() {
            if (semaphore != SEM_FAILED)
                sem_close(semaphore);
            sem_unlink(sem.c_str());
            if (memory >= 0)
                close(memory);
            shm_unlink(shm.c_str());
        }
    } objects{semName, shmName};
    objects.semaphore = sem_open(semName.c_str(), O_CREAT, 0600, 1);
    ASSERT_NE(objects.semaphore, SEM_FAILED);
    objects.memory = shm_open(shmName.c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(objects.memory, 0);
    Open();

    ASSERT_TRUE(Refresh(IDM_SEMAPHORES));
    EXPECT_EQ(Title(), "Korvane Semaphores");
    const QString lower = QString::fromStdString("korvane-sem-" + tag);
    ASSERT_EQ(RowsWith("\\sem\\" + lower), 1);
    int found = 0;
    while (!Row(found).endsWith("\\sem\\" + lower))
        ++found;
    // This process maps the semaphore: it is its owner, with one reference.
    QStringList cols = Row(found).split(Bar);
    EXPECT_EQ(RowPid(cols[0].toUtf8().constData()), PID(getpid()));
    EXPECT_EQ(cols[3], "   1");
    // Without paths the name stands alone, without the prefix.
    ASSERT_TRUE(Refresh(IDM_HIDEPATHS));
    EXPECT_EQ(RowsWith(Bar + lower), 1);

    ASSERT_TRUE(Refresh(IDM_SHAREDMEM));
    EXPECT_EQ(Title(), "Korvane Shared Memory");
    const QString shown = QString::fromStdString("\\sharemem\\korvane-shm-" + tag);
    EXPECT_EQ(RowsWith(Bar + shown), 1);
}

TEST_F(PStatWindowTest, HidePathsShowsNamesAlone) {
    Open();
    ASSERT_TRUE(Refresh(IDM_HIDEPATHS));
    EXPECT_EQ(+AppState.Settings.HidePaths, 1);
    EXPECT_TRUE(MenuItemById(window_->Menu(), IDM_HIDEPATHS)->isChecked());
    const int row = RowOf(PID(child_));
    ASSERT_GE(row, 0);
    EXPECT_EQ(Cols(row).last(), "pstat_child");
}

} // namespace
