// SPDX-License-Identifier: MIT
#include "utility/pmaint_session.h"

#include <QCoreApplication>
#include <QTimer>
#include <climits>
#include <csignal>
#include <string>

#include "core/messages.h"
#include "platform/linux/procpid.h"
#include "platform/session.h"
#include "pm/waylanddesktop.h"
#include "pm/x11desktop.h"
#include "utility/paramprompt.h"
#include "utility/program_start.h"
#include "utility/programlist.h"

namespace {

// How long a start minimised waits for the program's window: 10 s in steps of 100 ms.
constexpr int MinimizeWatchStepMs = 100;
constexpr int MinimizeWatchTries = 100;

// The parent of a process, 0 when it cannot be read (gone, or beyond our sight).
PID ParentOf(PID pid) {
    host::PidStat stat;
    if (pid == 0 || pid > PID(INT_MAX) || !host::ReadPidStat(pid_t(pid), stat))
        return 0;
    return PID(stat.parent);
}

void ShowStartError(HWND owner, APIRET rc, const char* text) {
    ShowError(owner, rc, "%s", ScreenText{text});
}

} // namespace

bool ProcessDescendsFrom(PID pid, PID ancestor) {
    // Bounded: a chain longer than any real tree means something is being reused under us.
    for (int depth = 0; pid > 1 && depth < 256; ++depth) {
        if (pid == ancestor)
            return true;
        pid = ParentOf(pid);
    }
    return pid != 0 && pid == ancestor;
}

// Does `act` to the first of the window manager's clients that belongs to the process or a
// descendant. ERROR_NOT_SUPPORTED without an X display, ERROR_SMG_SESSION_NOT_FOUND when the
// process shows no window.
static APIRET OnSessionWindow(PID pid, void (*act)(host::X11Batch&, host::XWindowId)) {
    host::XDisplay* d = QtXDisplay();
    if (!d || pid == 0)
        return ERROR_NOT_SUPPORTED;
    host::X11Batch x(d);
    host::XWindowId w =
        host::X11ClientOfPid(x, [pid](uint32_t owner) { return ProcessDescendsFrom(owner, pid); });
    if (w)
        act(x, w);
    return w ? NO_ERROR : ERROR_SMG_SESSION_NOT_FOUND;
}

APIRET ActivateSessionWindow(PID pid) {
    // On Wayland the compositor's IPC knows its windows' processes (sway), X does not see them.
    auto owns = [](uint32_t owner, void* data) {
        return ProcessDescendsFrom(PID(owner), *static_cast<PID*>(data));
    };
    if (int done = pid ? WaylandActivatePid(owns, &pid) : -1; done >= 0)
        return done ? NO_ERROR : ERROR_SMG_SESSION_NOT_FOUND;
    return OnSessionWindow(pid, host::X11Activate);
}

bool MinimizeSessionWindow(PID pid) {
    return OnSessionWindow(pid, host::X11Iconify) == NO_ERROR;
}

namespace {

// A program's window appears some time after its start: look for it a while, on the GUI
// thread (starts may come from other threads), and minimise it once it is there.
void MinimizeWhenShown(PID pid) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(MinimizeWatchStepMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, pid, tries = 0]() mutable {
        if (MinimizeSessionWindow(pid) || ++tries >= MinimizeWatchTries || kill(pid_t(pid), 0))
            timer->deleteLater();
    });
    timer->start();
}

void SessionStarted(PID pid, const STARTDATA& data) {
    if (!(data.PgmControl & SSF_CONTROL_MINIMIZE) || !qApp || !QtXDisplay())
        return;
    QMetaObject::invokeMethod(
        qApp, [pid] { MinimizeWhenShown(pid); }, Qt::QueuedConnection);
}

} // namespace

void InstallProgramStartHooks() {
    StartSeam = ProgramStartSeam{ParamPrompt, ShowPmError, ShowStartError};
    SetSessionActivateHook(ActivateSessionWindow);
    SetSessionStartHook(SessionStarted);
}
