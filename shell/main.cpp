// SPDX-License-Identifier: MIT
// KORVANE: the status line across the desktop.
#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>

#include "core/appstate.h"
#include "platform/codepage.h"
#include "platform/linux/cmdline_switches.h"
#include "platform/linux/x11.h"
#include "shell/arguments.h"
#include "shell/endsignals.h"
#include "shell/linesurface.h"
#include "shell/onlycopy.h"
#include "shell/sessionbus.h"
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

// Qt ends the process with an abort when its platform cannot start: find out first and say so
// plainly. 0 when the toolkit can start.
int CheckDisplay() {
    auto env = [](const char* name) {
        const char* v = getenv(name);
        return std::string(v ? v : "");
    };
    if (env("DISPLAY").empty() && env("WAYLAND_DISPLAY").empty() &&
        env("QT_QPA_PLATFORM").empty()) {
        fprintf(stderr, "korvane: no display: set DISPLAY (an X session) or "
                        "QT_QPA_PLATFORM=offscreen\n");
        return 2;
    }
    if (ToolkitPlatform() != "xcb")
        return 0;
    if (env("DISPLAY").empty()) {
        fprintf(stderr, "korvane: QT_QPA_PLATFORM names X, but DISPLAY is not set\n");
        return 2;
    }
    if (!host::X11DisplayAnswers()) {
        fprintf(stderr,
                "korvane: cannot open the X display %s: no X server answers there, or it "
                "refuses this user\n",
                HostTextForDisplay(env("DISPLAY")).c_str());
        return 2;
    }
    return 0;
}

// The end of the run, however main returns: nobody is asked to end any more, and the
// signals' watcher stands down before the application object goes.
struct EndOfRun {
    ~EndOfRun() { EndSignalsFinished(); }
};

} // namespace

int main(int argc, char** argv) {
    CatchEndSignals();
    // As every tool of the suite: an unknown "--" word before --help or --version is refused.
    if (const char* unknown = host::FindUnknownLongOption(argc, argv))
        return host::RefuseLongOption("korvane", unknown);
    if (int rc = AnswerStandardSwitch(argc, argv); rc >= 0)
        return rc;
    setlocale(LC_ALL, "");
    const Arguments args = ReadArguments(argc, argv);
    if (args.refused)
        return host::RefuseLongOption("korvane", args.refused);
    AppState.AllowHideSelf = args.hideSelf ? 1 : 0;
    // Before the display is checked: the platform it chooses is the one checked.
    ChooseToolkitPlatform();
    if (int rc = CheckDisplay(); rc != 0)
        return rc;
    // One copy per display, decided atomically before the toolkit starts (the launcher has
    // usually decided it already), so that two started together cannot both run.
    if (!HoldOnlyCopy())
        return 1;
    prctl(PR_SET_NAME, "korvane"); // as the process was started
    // The status line repaints a few cells a second: with shared-memory images Qt's X
    // platform waits for the server before every paint (a round trip), with plain ones not.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    // The toolkit's accessibility bridge connects to the session bus while the window is made;
    // a bus that is not there (or does not answer) must not hold the start.
    KeepStartOffADeadBus();
    if (EndSignalled())
        return 0; // ended before anything was loaded or written

    QApplication app(argc, argv);
    EndOfRun endOfRun;
    QApplication::setApplicationName("korvane");
    QApplication::setDesktopFileName("korvane");
    InstallEndHandlers(app);
    if (int rc = StartUp(app); rc != 0)
        return rc;
    RunMessageLoop(app);
    return ShutDown();
}
