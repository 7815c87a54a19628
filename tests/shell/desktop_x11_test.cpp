// SPDX-License-Identifier: MIT
// Minimise and restore all on a real X server with a window manager (started by
// run_under_openbox.sh): the program's own windows, the desktop and the window list stay.
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>

#include "gui_fixture.h"
#include "pm/desktop.h"
#include "qtwait.h"
#include "shell/commands.h"

namespace {

std::unique_ptr<QWidget> Window(const char* title, bool desktopType = false) {
    auto w = std::make_unique<QWidget>();
    w->setWindowTitle(title);
    w->resize(200, 100);
    w->show();
    if (desktopType) {
        // A desktop window as a file manager's desktop marks itself.
        std::string cmd = "xprop -id " + std::to_string(w->winId()) +
                          " -f _NET_WM_WINDOW_TYPE 32a -set _NET_WM_WINDOW_TYPE "
                          "_NET_WM_WINDOW_TYPE_DESKTOP";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    return w;
}

TEST_F(GuiTest, MinimizeAllLeavesKorvaneAndTheDesktopAlone) {
    ASSERT_TRUE(OnX11Display()) << "run under run_under_openbox.sh";
    auto other = Window("Scratch Pad");
    auto second = Window("Notes 2");
    auto status = Window("Korvane Status");
    auto list = Window("Window List");
    auto backdrop = Window("Backdrop", true);
    // Every window is in the window manager's list before the command runs.
    ASSERT_TRUE(WaitFor([] { return WinQuerySwitchTitles().size() >= 5; }));

    ShowAllWindows(SWP_MINIMIZE);
    EXPECT_TRUE(WaitFor([&] { return other->isMinimized() && second->isMinimized(); }));
    QApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_FALSE(status->isMinimized());
    EXPECT_FALSE(list->isMinimized());
    EXPECT_FALSE(backdrop->isMinimized());

    ShowAllWindows(SWP_RESTORE);
    EXPECT_TRUE(WaitFor([&] { return !other->isMinimized() && !second->isMinimized(); }));
}

} // namespace
