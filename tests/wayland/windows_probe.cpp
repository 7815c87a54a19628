// SPDX-License-Identifier: MIT
// windows_probe: the program's view of the desktop's windows, for the Wayland tests.
//   windows_probe list             prints each window's title, one a line
//   windows_probe state TITLE      prints "minimized", "active" or "normal" (the compositor's
//                                  window list)
//   windows_probe minimize TITLE   minimises the window of that title
//   windows_probe keys             prints the lock keys as the compositor tells them (the
//                                  KBDSTF_* bits, in hexadecimal); 3 when it does not
//   windows_probe show TITLE       shows a maximised window of that title until killed, and
//                                  prints its size (WIDTHxHEIGHT) at each change
//   windows_probe activate TITLE   activates the window of that title (the window list)
//   windows_probe pid PID          brings the window of the process forward (a started program)
// Exit code 0 when done, 1 when the window was not there or it failed, 3 when the desktop
// lists no windows.
#include <QApplication>
#include <QResizeEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/keyboard.h"
#include "platform/linux/wayland_keystate.h"
#include "platform/linux/wayland_toplevels.h"
#include "pm/desktopactions.h"
#include "pm/pmdef.h"
#include "utility/pmaint_session.h"

namespace {

class Shown : public QWidget {
  protected:
    void resizeEvent(QResizeEvent* e) override {
        printf("%dx%d\n", e->size().width(), e->size().height());
        fflush(stdout);
        // A compositor that configured the window before it read the request leaves it
        // unmaximised: ask again, until it has been maximised once (the tests minimise and
        // raise it afterwards, which must stay as they leave it).
        if (windowState() & Qt::WindowMaximized)
            maximised_ = true;
        else if (!maximised_ && !(windowState() & Qt::WindowMinimized))
            QMetaObject::invokeMethod(
                this, [this] { showMaximized(); }, Qt::QueuedConnection);
    }

  private:
    bool maximised_ = false;
};

int ByTitle(const char* title, uint32_t flags) {
    for (const TopWindow& w : WinEnumTopWindows())
        if (w.title == title)
            return WinSetTopWindowPos(w.id, flags) ? 0 : 1;
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const std::string what = argv[1];
    if (what == "keys") {
        auto keys = host::WaylandKeyState::Connect();
        if (!keys)
            return 3;
        const host::WaylandLockKeys k = keys->Keys();
        printf("%x\n", (k.caps ? KBDSTF_CAPSLOCK_ON : 0) | (k.num ? KBDSTF_NUMLOCK_ON : 0) |
                           (k.scroll ? KBDSTF_SCROLLLOCK_ON : 0));
        return 0;
    }
    if (what == "show" && argc == 3) {
        Shown w;
        w.setWindowTitle(argv[2]);
        w.showMaximized();
        return app.exec();
    }
    if (!WinTopWindowsAvailable())
        return 3;
    if (what == "list") {
        for (const TopWindow& w : WinEnumTopWindows())
            printf("%s\n", w.title.c_str());
        return 0;
    }
    if (what == "activate" && argc == 3)
        return ByTitle(argv[2], SWP_ACTIVATE);
    if (what == "minimize" && argc == 3)
        return ByTitle(argv[2], SWP_MINIMIZE);
    if (what == "state" && argc == 3) {
        auto list = host::WaylandToplevels::Connect();
        if (!list)
            return 3;
        for (const host::WaylandToplevel& t : list->List())
            if (t.title == argv[2]) {
                puts(t.minimized ? "minimized" : t.activated ? "active" : "normal");
                return 0;
            }
        return 1;
    }
    if (what == "pid" && argc == 3)
        return ActivateSessionWindow(PID(strtoul(argv[2], nullptr, 10))) == NO_ERROR ? 0 : 1;
    return 2;
}
