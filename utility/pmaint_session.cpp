// SPDX-License-Identifier: MIT
#include "utility/pmaint_session.h"

#include <QCoreApplication>
#include <QTimer>
#include <climits>
#include <csignal>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "core/messages.h"
#include "platform/linux/procpid.h"
#include "platform/session.h"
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

int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

PID WindowPid(Display* d, Window w, Atom netPid) {
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    PID pid = 0;
    if (XGetWindowProperty(d, w, netPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = PID(reinterpret_cast<unsigned long*>(data)[0]);
        XFree(data);
    }
    return pid;
}

void Activate(Display* d, Window w) {
    // A pager's request (source 2): window managers honour it without focus-stealing checks.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
    XMapRaised(d, w); // a minimised window comes back too
    XFlush(d);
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

// The first of the window manager's clients that belongs to the process or a descendant, or 0.
static Window SessionWindow(Display* d, PID pid) {
    Atom netPid = XInternAtom(d, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    Window found = 0;
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST", False), 0,
                           65536, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (type == XA_WINDOW && format == 32) {
            auto* windows = reinterpret_cast<Window*>(data);
            for (unsigned long i = 0; i < count && !found; ++i) {
                PID owner = WindowPid(d, windows[i], netPid);
                if (owner != 0 && ProcessDescendsFrom(owner, pid))
                    found = windows[i];
            }
        }
        XFree(data);
    }
    return found;
}

// Does `act` to the session's window. ERROR_NOT_SUPPORTED without an X display,
// ERROR_SMG_SESSION_NOT_FOUND when the process shows no window.
static APIRET OnSessionWindow(PID pid, void (*act)(Display*, Window)) {
    auto* d = static_cast<Display*>(QtXDisplay());
    if (!d || pid == 0)
        return ERROR_NOT_SUPPORTED;
    XErrorHandler old = XSetErrorHandler(IgnoreErrors);
    Window w = SessionWindow(d, pid);
    if (w)
        act(d, w);
    XSync(d, False);
    XSetErrorHandler(old);
    return w ? NO_ERROR : ERROR_SMG_SESSION_NOT_FOUND;
}

APIRET ActivateSessionWindow(PID pid) {
    return OnSessionWindow(pid, Activate);
}

bool MinimizeSessionWindow(PID pid) {
    return OnSessionWindow(pid, [](Display* d, Window w) {
               XIconifyWindow(d, w, DefaultScreen(d));
           }) == NO_ERROR;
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
