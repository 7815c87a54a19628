// SPDX-License-Identifier: MIT
// windows_probe: the program's view of the desktop's windows, for the sway tests.
//   windows_probe list             prints each window's title, one a line
//   windows_probe activate TITLE   activates the window of that title (the window list)
//   windows_probe pid PID          brings the window of the process forward (a started program)
// Exit code 0 when done, 1 when the window was not there or it failed, 3 when the desktop
// lists no windows.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pm/desktopactions.h"
#include "pm/pmdef.h"
#include "utility/pmaint_session.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    if (!WinTopWindowsAvailable())
        return 3;
    const std::string what = argv[1];
    if (what == "list") {
        for (const TopWindow& w : WinEnumTopWindows())
            printf("%s\n", w.title.c_str());
        return 0;
    }
    if (what == "activate" && argc == 3) {
        for (const TopWindow& w : WinEnumTopWindows())
            if (w.title == argv[2])
                return WinSetTopWindowPos(w.id, SWP_ACTIVATE) ? 0 : 1;
        return 1;
    }
    if (what == "pid" && argc == 3)
        return ActivateSessionWindow(PID(strtoul(argv[2], nullptr, 10))) == NO_ERROR ? 0 : 1;
    return 2;
}
