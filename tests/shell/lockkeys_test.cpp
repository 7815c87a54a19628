// SPDX-License-Identifier: MIT
// The lock keys of the display Qt has open, on an X server of the test's own: a key press
// reaches the keyboard field as an X event, with no timer and no query of the server.
#include <QApplication>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/appstate.h"
#include "monitors/keyboard.h"
#include "platform/devices.h"
#include "platform/keyboard.h"
#include "pm/x11desktop.h"
#include "processes.h"
#include "shell/lockkeys.h"

namespace {

std::string TestDisplay;
int Changes = 0;

// Starts Xvfb on a free display (it picks one and says which); "" when there is none.
pid_t StartXvfb() {
    if (access("/usr/bin/Xvfb", X_OK) != 0)
        return -1;
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        if (!freopen("/dev/null", "w", stderr))
            _exit(127);
        // -noreset: the server would otherwise forget the lock state whenever its last client
        // leaves (between xdotool's runs).
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-noreset",
              "-screen", "0", "320x200x24", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // The server writes the number and its newline apart, and ends when the second write
    // finds the pipe closed: read up to the newline before closing it.
    std::string number;
    char c = 0;
    while (number.size() < 16 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (c == '\n' && !number.empty())
        TestDisplay = ":" + number;
    return pid;
}

// True once the server takes connections on its socket: Qt would abort on a refused one.
bool ServerAnswers() {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    snprintf(addr.sun_path, sizeof addr.sun_path, "/tmp/.X11-unix/X%s", TestDisplay.c_str() + 1);
    return WaitUntil(
        [&] {
            int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            if (fd >= 0)
                close(fd);
            return ok;
        },
        5000);
}

int Xdotool(const char* key) {
    std::string cmd = "DISPLAY=" + TestDisplay + " xdotool key " + key + " >/dev/null 2>&1";
    return system(cmd.c_str());
}

// Waits for the field's n-th change as a gtest failure: Qt's QTRY macros outside a Qt test
// only return from the test body, which then passes with the rest of it unrun.
bool ChangesReach(int n) {
    return QTest::qWaitFor([n] { return Changes >= n; }, 10000) && Changes == n;
}

void KeyboardFieldChanged() {
    RunMonitor(monitors::Keyboard);
    ++Changes;
}

TEST(LockKeys, KeyPressReachesTheFieldAsAnEvent) {
    if (!QtXDisplay())
        GTEST_SKIP() << "no X server for the test";
    if (access("/usr/bin/xdotool", X_OK) != 0)
        GTEST_SKIP() << "no xdotool";
    ResetAppState();
    ResetMonitors();
    AppState.Settings.MonitorOn[MonKeyboard] = 1;
    ASSERT_TRUE(WatchLockKeys(KeyboardFieldChanged));
    ASSERT_EQ(DosOpenDevice("KBD$", &AppState.KeyboardHandle), NO_ERROR);
    RunMonitor(monitors::Keyboard);
    EXPECT_STREQ(monitors::Keyboard.reading.text, "___");

    ASSERT_EQ(Xdotool("Caps_Lock"), 0);
    ASSERT_TRUE(ChangesReach(1)) << Changes;
    EXPECT_STREQ(monitors::Keyboard.reading.text, "\x8C__");
    ASSERT_EQ(Xdotool("Num_Lock"), 0);
    ASSERT_TRUE(ChangesReach(2)) << Changes;
    EXPECT_STREQ(monitors::Keyboard.reading.text, "\x8C#_");
    ASSERT_EQ(Xdotool("Caps_Lock"), 0);
    ASSERT_EQ(Xdotool("Num_Lock"), 0);
    ASSERT_TRUE(ChangesReach(4)) << Changes;
    EXPECT_STREQ(monitors::Keyboard.reading.text, "___");
    DosCloseDevice(AppState.KeyboardHandle);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    pid_t server = StartXvfb();
    if (!TestDisplay.empty() && ServerAnswers()) {
        setenv("DISPLAY", TestDisplay.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    } else {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int rc;
    {
        QApplication app(argc, argv);
        rc = RUN_ALL_TESTS();
    }
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    return rc;
}
