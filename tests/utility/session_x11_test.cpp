// SPDX-License-Identifier: MIT
// Bringing a program-list entry's session forward on a real X server with a window manager
// (run_under_openbox.sh), and a new start once that session has ended. The session is this
// test program itself, started again with --session-window: a Qt window, which carries
// _NET_WM_PID as any xcb client does.
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "../shell/gui_fixture.h"
#include "platform/process.h"
#include "platform/session.h"
#include "pm/desktop.h"
#include "qtwait.h"
#include "utility/pmaint_session.h"
#include "utility/program_start.h"
#include "utility/programlist.h"

namespace {

// Runs program-list entries that start this same binary as a child with a Qt window, and asks the
// window manager through xprop which window is active, listed or iconic. The main function picks
// the role: child window or test run. A test adds an entry, runs it, turns its SessionId into a
// process id with SessionPid, and polls with WaitFor until the window state fits that process.
// SetUp installs the start hooks before an entry runs, and TearDown kills the children while the
// program list still holds their session ids.
std::string SelfPath() {
    char path[PATH_MAX] = {};
    // readlink adds no terminator, so the string is built from the returned length; a failure
    // gives an empty path.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

// Blocks until the command closes its output. If popen fails the result is empty, which the
// parsers below treat as no window.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p))
            out += buffer;
        pclose(p);
    }
    return out;
}

// The process id behind the window manager's active window, 0 when there is none.
PID ActiveWindowPid() {
    // The answer reads like "window id # 0x1a00007, 0x0"; the id is what lies between "# " and the
    // next comma, space or newline, here 0x1a00007.
    std::string active = Output("xprop -root _NET_ACTIVE_WINDOW 2>/dev/null");
    size_t hash = active.find("# ");
    if (hash == std::string::npos)
        return 0;
    std::string id = active.substr(hash + 2);
    id = id.substr(0, id.find_first_of(", \n"));
    if (id == "0x0")
        return 0;
    std::string pid = Output("xprop -id " + id + " _NET_WM_PID 2>/dev/null");
    size_t eq = pid.find("= ");
    // A window without the property gives no "= " in the answer and counts as process 0.
    return eq == std::string::npos ? 0 : PID(std::strtoull(pid.c_str() + eq + 2, nullptr, 10));
}

// The window manager's client of the process, as "0x..." ("" when it has none yet).
std::string WindowOfPid(PID pid) {
    std::string list = Output("xprop -root _NET_CLIENT_LIST 2>/dev/null");
    size_t hash = list.find("# ");
    if (hash == std::string::npos)
        return "";
    std::string ids = list.substr(hash + 2);
    size_t at = 0;
    // Comma and space both end a piece, so "0x1, 0x2" yields "0x1", an empty piece and "0x2"; the
    // empty one is skipped.
    while (at < ids.size()) {
        size_t end = ids.find_first_of(", \n", at);
        std::string id = ids.substr(at, end - at);
        if (!id.empty()) {
            std::string p = Output("xprop -id " + id + " _NET_WM_PID 2>/dev/null");
            size_t eq = p.find("= ");
            if (eq != std::string::npos && std::strtoull(p.c_str() + eq + 2, nullptr, 10) == pid)
                return id;
        }
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return "";
}

bool Iconic(const std::string& window) {
    return Output("xprop -id " + window + " WM_STATE 2>/dev/null").find("Iconic") !=
           std::string::npos;
}

class SessionX11Test : public GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        ClearPrograms();
        InstallProgramStartHooks();
    }
    void TearDown() override {
        // The children are separate processes that would outlive the test. A process id of 0 means
        // there is nothing to kill.
        for (ProgramEntry* e = AppState.ProgramList; e; e = e->Next)
            if (PID pid = SessionPid(e->SessionId))
                DosKillProcess(DKP_PROCESS, pid);
        for (uint32_t id : ended_)
            if (PID pid = SessionPid(id))
                DosKillProcess(DKP_PROCESS, pid);
        StartSeam = ProgramStartSeam{};
        SetSessionActivateHook(nullptr);
        SetSessionStartHook(nullptr);
        ClearPrograms();
        GuiTest::TearDown();
    }
    // Sessions whose id the entry no longer carries, because a later start overwrote SessionId;
    // TearDown could not find them through the list.
    std::vector<uint32_t> ended_;
};

ProgramRecord ChildEntry() {
    ProgramRecord r{};
    std::strcpy(r.Title, "Session Child");
    std::string self = SelfPath();
    EXPECT_LT(self.size(), sizeof r.ProgramPath);
    // Copies one byte less than the field holds, and the zeroed record supplies the terminator.
    // The check above reports a path that would be cut.
    std::strncpy(r.ProgramPath, self.c_str(), sizeof r.ProgramPath - 1);
    std::strcpy(r.Parameters, "--session-window");
    r.ShowExisting = 1;
    return r;
}

TEST_F(SessionX11Test, ShowExistingBringsTheSessionForwardUntilItEnds) {
    ASSERT_TRUE(OnX11Display()) << "run under run_under_openbox.sh";
    ProgramEntry* entry = AddProgram(ChildEntry());

    RunProgramEntry(0, entry);
    uint32_t first = entry->SessionId;
    ASSERT_NE(first, 0u);
    PID child = SessionPid(first);
    // The session id is known before the window exists, so activation has to be waited for.
    ASSERT_TRUE(WaitFor([&] { return ActiveWindowPid() == child; }));

    // Another window comes to the front; choosing the entry again brings the session back.
    QWidget own;
    own.setWindowTitle("Own Window");
    own.resize(200, 100);
    own.show();
    own.activateWindow();
    // The child must really have lost the front first, or the later check would pass without the
    // session being brought forward.
    ASSERT_TRUE(WaitFor([&] { return ActiveWindowPid() == PID(getpid()); }));
    RunProgramEntry(0, entry);
    EXPECT_EQ(entry->SessionId, first);
    EXPECT_TRUE(WaitFor([&] { return ActiveWindowPid() == child; }));

    // Once it has ended, a new session starts.
    ASSERT_EQ(DosKillProcess(DKP_PROCESS, child), NO_ERROR);
    // The kill takes effect with a delay; running the entry earlier could still find the old
    // session and bring it forward.
    ASSERT_TRUE(WaitFor([&] { return !SessionRunning(first); }));
    RunProgramEntry(0, entry);
    EXPECT_NE(entry->SessionId, 0u);
    EXPECT_NE(entry->SessionId, first);
    ended_.push_back(first);
}

TEST_F(SessionX11Test, StartMinimizedMinimizesTheWindowOnceItAppears) {
    ASSERT_TRUE(OnX11Display()) << "run under run_under_openbox.sh";
    ProgramRecord r = ChildEntry();
    r.StartControl = SSF_CONTROL_MINIMIZE;
    ProgramEntry* minimized = AddProgram(r);
    // Serves as the control: same program and title without the minimize flag, so the two windows
    // can be told apart by process id alone.
    ProgramEntry* plain = AddProgram(ChildEntry());
    RunProgramEntry(0, minimized);
    RunProgramEntry(0, plain);
    std::string iconic, shown;
    ASSERT_TRUE(WaitFor([&] {
        // Looked up anew on each poll, as the window may not exist yet and may appear before it is
        // minimized.
        iconic = WindowOfPid(SessionPid(minimized->SessionId));
        return !iconic.empty() && Iconic(iconic);
    }));
    ASSERT_TRUE(
        WaitFor([&] { return !(shown = WindowOfPid(SessionPid(plain->SessionId))).empty(); }));
    QApplication::processEvents(QEventLoop::AllEvents, 300);
    EXPECT_FALSE(Iconic(shown));
}

} // namespace

int main(int argc, char** argv) {
    // Tested before GoogleTest starts: a child that ran the tests instead would start further
    // children.
    if (argc > 1 && std::strcmp(argv[1], "--session-window") == 0) {
        QApplication app(argc, argv);
        QWidget w;
        w.setWindowTitle("Session Child");
        w.resize(200, 100);
        w.show();
        return app.exec();
    }
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QApplication> app;
    // Listing the tests needs no display, so the application object is left out then. The flag is
    // known only after InitGoogleTest has parsed the arguments.
    if (!GTEST_FLAG_GET(list_tests))
        app = std::make_unique<QApplication>(argc, argv);
    return RUN_ALL_TESTS();
}
