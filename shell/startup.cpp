// SPDX-License-Identifier: MIT
#include "shell/startup.h"

#include <QApplication>
#include <QSessionManager>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "core/appstate.h"
#include "core/messages.h"
#include "core/winutil.h"
#include "monitors/configline.h"
#include "monitors/cpu.h"
#include "monitors/spool.h"
#include "monitors/theseus.h"
#include "platform/devices.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "pm/desktop.h"
#include "pm/frame.h"
#include "pm/help.h"
#include "services/spool_worker.h"
#include "shell/displaylost.h"
#include "shell/endsignals.h"
#include "shell/linesurface.h"
#include "shell/metrics.h"
#include "shell/settings.h"
#include "shell/startpaths.h"
#include "shell/statuslog.h"
#include "shell/statuswindow.h"
#include "utility/pmaint_session.h"

namespace {

constexpr const char* StatusTitle = "Korvane Status";

// The spool worker's outcomes reach the GUI thread as queued calls of the event loop.
void PostToGui(std::function<void()> fn) {
    QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
}
bool ShutDownDone = false;
// The layer surface the line is shown in on Wayland; none: the line is its own window.
std::unique_ptr<LineSurface> Surface;
bool SettingsLoaded = false;
// An end asked before the message loop runs (inside a box of the start-up, whose own loop
// it ends) would be lost: the main loop, once started, forgets an earlier quit.
bool EndAsked = false;

// Ends the run as the exit confirmation would, without asking.
void EndWithoutAsking() {
    EndAsked = true;
    StatusWindow::SetEndingWithoutAsking(true);
    PostToWindows(WM_QUIT);
}

// The application asked to quit from outside (the session manager): end in order.
class QuitFilter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == qApp && e->type() == QEvent::Quit && !ShutDownDone) {
            EndWithoutAsking();
            return true;
        }
        return QObject::eventFilter(watched, e);
    }
};

// The display can go away under the program (the X server or the compositor ends): the
// toolkit then exits at once, and the settings are saved here as the shutdown would have.
void SaveAtExit() {
    if (!ShutDownDone && SettingsLoaded && AppState.Settings.AutoSave)
        SaveSettings();
}

bool AnotherCopyRuns() {
    for (const std::string& title : WinQuerySwitchTitles())
        if (title == StatusTitle)
            return true;
    return false;
}

} // namespace

int StartUp(QApplication& app) {
    std::string swapLine;
    bool haveSwap = FindConfigLine("swappath=", nullptr, swapLine);
    (void)app;
    if (AnotherCopyRuns())
        return 1;
    if (EndSignalled()) {
        EndAsked = true; // asked to end before anything was loaded: nothing to save
        return 0;
    }
    AppState.OwnPid = uint64_t(getpid());
    FindTmpDir();
    if (APIRET rc = FindStartDir(); rc != NO_ERROR) {
        fprintf(stderr,
                "korvane: the current directory lies on no drive (error %u); start it from a "
                "directory under a drive of KORVANE_DRIVES\n",
                unsigned(rc));
        return 2;
    }
    FindSwapFile(haveSwap ? swapLine.c_str() : nullptr);
    // The sampler measures the processors' idle time itself; the main thread then runs at
    // the highest class the process may take.
    StartCpuSampler();
    DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, 0, 0);
    InstallGuiSeam();
    InstallProgramStartHooks();
    StartSpoolWorker(PostToGui,
                     ShowSpoolSnapshot); // before the window's first refresh reads its pass
    if (EndSignalled()) {
        EndAsked = true;
        return 0;
    }
    Surface = ChooseLineSurface();
    PmFrame* frame = CreateStatusWindow(Surface.get());
    SettingsLoaded = true;
    atexit(SaveAtExit);
    SaveWhenWaylandConnectionBreaks(SaveAtExit);
    AddSwitchEntry(frame->Client()->Handle(), StatusTitle);
    return 0;
}

int RunMessageLoop(QApplication& app) {
    return EndAsked ? 0 : app.exec();
}

int ShutDown() {
    StopSpoolWorker(); // at once, whatever the print server does
    PostToWindows(WM_QUIT);
    StopCpuSampler();
    EndMetricsExport();
    if (AppState.Settings.AutoSave)
        SaveSettings();
    ShutDownDone = true;
    UnloadTheseus();
    if (AppState.ProfileHandle)
        PrfCloseProfile(HINI(AppState.ProfileHandle));
    AppState.ProfileHandle = 0;
    if (AppState.KeyboardHandle)
        DosCloseDevice(AppState.KeyboardHandle);
    if (AppState.ApmHandle)
        DosCloseDevice(AppState.ApmHandle);
    AppState.KeyboardHandle = AppState.ApmHandle = 0;
    if (AppState.LogHandle)
        AppState.LogHandle = CloseLog(AppState.LogHandle);
    if (AppState.HelpInstance)
        WinDestroyHelpInstance(AppState.HelpInstance);
    AppState.HelpInstance = 0;
    WinDestroyWindow(AppState.HwndFrame);
    AppState.HwndFrame = 0;
    Surface.reset();
    // The box of a save that failed at the end has nobody to show it: stderr has said it.
    return SettingsSaveFailed() || LogOpenFailed() ? 3 : 0;
}

void InstallEndHandlers(QApplication& app) {
    // A signal (heard since the first instruction) reaches the GUI thread as a queued call.
    CatchEndSignals();
    EndSignalsReachGui([] { PostToGui([] { EndWithoutAsking(); }); });
    app.installEventFilter(new QuitFilter(&app)); // the application owns it
    // The session manager asks before the session ends: nobody can answer a box then.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                     [](QSessionManager&) { StatusWindow::SetEndingWithoutAsking(true); });
    app.setQuitOnLastWindowClosed(false);
}
