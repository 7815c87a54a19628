// SPDX-License-Identifier: MIT
// A box raised from the status line's own timer (here: the log on a full disk) must not stop
// the line: while it is open the one-second timer keeps composing. The status window runs
// under QT_QPA_PLATFORM=offscreen with its real timers; the box is a nested event loop, as a
// modal box is.
#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "core/appstate.h"
#include "core/seam.h"
#include "platform/drives.h"
#include "platform/profile.h"
#include "pm/frame.h"
#include "qtwait.h"
#include "shell/compose.h"
#include "shell/resource.h"
#include "shell/startpaths.h"
#include "shell/statuslog.h"
#include "shell/statuswindow.h"
#include "temptree.h"
#include "utility/programlist.h"

namespace {

int Compositions = 0;
int DuringBox = -1;
std::string BoxText;
void (*GuiPaint)(HWND) = nullptr;

TEST(TimerBoxes, LineKeepsComposingWhileTheLogsBoxIsOpen) {
    const TempTree tree("boxes");
    const std::string dir = tree.Root();
    // D: holds /dev/full: the log's first line cannot be written.
    setenv("KORVANE_DRIVES", ("C=" + dir + ";D=/dev").c_str(), 1);
    ReloadDriveMap();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ClearPrograms();
    ResetAppState();
    ASSERT_EQ(FindStartDir(), 0u);
    InstallGuiSeam();
    GuiPaint = Seam.PaintStatusLine;
    Seam.PaintStatusLine = [](HWND window) {
        ++Compositions;
        GuiPaint(window);
    };
    // The box stays open for three seconds, as a user who is away would leave it.
    Seam.MessageBox = [](HWND, const char* text, const char*, uint32_t) {
        BoxText = text;
        int before = Compositions;
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        DuringBox = Compositions - before;
        return uint32_t(MBID_OK);
    };
    PmFrame* frame = CreateStatusWindow();
    ASSERT_NE(frame, nullptr);
    AppState.Settings.LogFrequency = 1;
    AppState.Settings.NotifyWhenDone = 1;
    CopyText(AppState.Settings.LogPath, SettingsPathSize, "D:\\full");
    WinSendMsg(AppState.HwndStatus, UM_STARTLOG, 0, 0);
    ASSERT_NE(AppState.LogHandle, 0);
    WAIT_TRUE_MS(DuringBox >= 0, 10000);
    EXPECT_NE(BoxText.find("Writing log file:"), std::string::npos) << BoxText;
    // About one composition a second while the box was open.
    EXPECT_GE(DuringBox, 2);
    EXPECT_EQ(AppState.LogHandle, 0);

    WinDestroyWindow(AppState.HwndFrame);
    if (AppState.ProfileHandle)
        PrfCloseProfile(HINI(AppState.ProfileHandle));
    ClearPrograms();
    ResetAppState();
    Seam = ShellSeam{};
    ASSERT_EQ(chdir("/"), 0);
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // also when ctest lists the cases
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
