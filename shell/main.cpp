// SPDX-License-Identifier: MIT
// KORVANE: the status line across the desktop.
#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <sys/prctl.h>

#include "platform/linux/cmdline_switches.h"
#include "shell/onlycopy.h"
#include "shell/settings.h"
#include "shell/startpaths.h"
#include "shell/startup.h"

namespace {

const char kUsage[] = "Usage: korvane [/Cn] [/D]\n"
                      "\t/Cn   accepted for compatibility (the processor load is the kernel's)\n"
                      "\t/D    offer \"Hide Korvane\" in the process status window\n"
                      "\t--help     this text\n"
                      "\t--version  the version\n";

// --help and --version answer at once, with or without a display, and touch nothing: no
// settings, no lock, no window. -1 when neither was given.
int AnswerStandardSwitch(int argc, char** argv) {
    host::StandardSwitch which = host::FindStandardSwitch(argc, argv);
    if (which == host::StandardSwitch::None)
        return -1;
    GuardStandardOutput("korvane");
    if (which == host::StandardSwitch::Help)
        std::fputs(kUsage, stdout);
    else
        host::PrintVersion("korvane");
    return FinishStandardOutput(0);
}

// Qt ends the process with an abort when it finds no display; say so plainly instead.
bool DisplayAvailable() {
    auto set = [](const char* name) {
        const char* v = getenv(name);
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv) {
    if (int rc = AnswerStandardSwitch(argc, argv); rc >= 0)
        return rc;
    setlocale(LC_ALL, "");
    for (int i = 1; i < argc; ++i)
        ParseArgument(argv[i]);
    if (!DisplayAvailable()) {
        fprintf(stderr, "korvane: no display: set DISPLAY (an X session) or "
                        "QT_QPA_PLATFORM=offscreen\n");
        return 2;
    }
    // One copy per display, decided atomically before the toolkit starts (the launcher has
    // usually decided it already), so that two started together cannot both run.
    if (!HoldOnlyCopy())
        return 1;
    prctl(PR_SET_NAME, "korvane"); // as the process was started
    // The status line repaints a few cells a second: with shared-memory images Qt's X
    // platform waits for the server before every paint (a round trip), with plain ones not.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");

    QApplication app(argc, argv);
    QApplication::setApplicationName("korvane");
    QApplication::setDesktopFileName("korvane");
    InstallEndHandlers(app);
    if (int rc = StartUp(app); rc != 0)
        return rc;
    RunMessageLoop(app);
    return ShutDown();
}
