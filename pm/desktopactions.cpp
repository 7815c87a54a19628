// SPDX-License-Identifier: MIT
#include "pm/desktopactions.h"

#include <QApplication>
#include <QWidget>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pm/waylanddesktop.h"
#include "pm/window.h"
#include "pm/x11desktop.h"

// Lists, minimizes and restores top-level windows, locks the screen and suspends the machine. With
// an X display the window calls work on the display's windows, otherwise on this process's Qt
// widgets, so an id from WinEnumTopWindows is an X window id or a widget handle, and
// WinSetTopWindowPos makes the same choice to read it. Locking and power go through
// RunDesktopCommand, which blocks the caller until the command is done and reports its exit
// status. The answer about suspending is cached in PowerState until ForgetPowerState.
extern char** environ;

// While its Run is set, RunDesktopCommand passes commands to it and starts no process itself.
DesktopCommandSeam DesktopCommands;

namespace {

// Counted per command, from its start to the end of its output. WinLockupSystem tries up to eight
// in turn, so its waits can add up to about 40 seconds.
constexpr int CommandTimeoutMs = 5000;

// Returns the exit status, or -1 if the command could not be started, ran out of time or was ended
// by a signal. The end of its output is taken as the sign that it is finishing. Output is read
// even when the caller wants none, so that a full pipe cannot stall the command.
int SpawnAndWait(const std::vector<std::string>& argv, std::string* output) {
    if (argv.empty())
        return -1;
    int pipefd[2];
    // Close-on-exec keeps both pipe ends out of the command; the copy that dup2 makes as its
    // standard output does not inherit the flag.
    if (pipe2(pipefd, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go, or read would never see the end of the output
    // and the loop would run until the timeout.
    close(pipefd[1]);
    if (rc != 0) {
        close(pipefd[0]);
        return -1;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(CommandTimeoutMs);
    bool timedOut = false;
    char buffer[4096];
    for (;;) {
        // Worked out afresh on each pass, so neither signals nor a steady trickle of output can
        // extend the deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{pipefd[0], POLLIN, 0};
        int n = poll(&p, 1, int(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            timedOut = n == 0;
            break;
        }
        ssize_t got = read(pipefd[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // The size is tested before appending, so the text can reach 65535 + 4096 = 69631 bytes;
        // anything after that is read and dropped.
        if (output && output->size() < 65536)
            output->append(buffer, size_t(got));
    }
    close(pipefd[0]);
    if (timedOut)
        kill(pid, SIGKILL);
    int status = 0;
    // The child is collected after a kill too, otherwise it would remain as a zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// ---- X11 ------------------------------------------------------------------------------------

std::vector<TopWindow> X11TopWindows(host::XDisplay* d) {
    std::vector<TopWindow> out;
    host::X11Batch x(d);
    std::vector<host::XWindowId> clients;
    if (!host::X11ClientList(x, clients))
        return out;
    for (host::XWindowId w : clients) {
        TopWindow t;
        t.id = w;
        t.title = host::X11WindowTitle(x, w);
        // Docks, such as panels, are flagged together with the desktop window itself.
        t.desktop = host::X11HasAtom(x, w, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP") ||
                    host::X11HasAtom(x, w, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK");
        out.push_back(t);
    }
    return out;
}

bool X11SetPos(host::XDisplay* d, host::XWindowId w, uint32_t flags) {
    host::X11Batch x(d);
    // The window may have closed since it was listed. A true result means that it existed, not
    // that its state changed.
    if (!host::X11WindowExists(x, w))
        return false;
    // Minimizing wins when both flags are set, and restoring a window that is not iconic does
    // nothing.
    if (flags & SWP_MINIMIZE)
        host::X11Iconify(x, w);
    else if ((flags & SWP_RESTORE) && host::X11Iconic(x, w))
        host::X11Activate(x, w); // as a pager asks: the window manager maps and raises it
    return true;
}

// ---- Power ----------------------------------------------------------------------------------

int PowerState = -1; // -1 not asked yet, 0 cannot suspend, 1 can

// Both busctl and dbus-send print a string reply in double quotes. Searching with the quotes
// accepts only the plain answer; "challenge", which logind gives when authorization is needed
// first, counts as no.
bool SaysYes(const std::string& reply) {
    return reply.find("\"yes\"") != std::string::npos;
}

} // namespace

int RunDesktopCommand(const std::vector<std::string>& argv, std::string* output) {
    if (DesktopCommands.Run)
        return DesktopCommands.Run(argv, output);
    return SpawnAndWait(argv, output);
}

std::vector<TopWindow> WinEnumTopWindows() {
    std::vector<TopWindow> out;
    if (WaylandTopWindows(out))
        return out;
    if (host::XDisplay* d = QtXDisplay())
        return X11TopWindows(d);
    if (OnWaylandDisplay())
        return out; // the compositor lists no windows to anybody
    if (!qApp)
        return out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop)
            continue;
        if (!w->isVisible() && !w->isMinimized())
            continue;
        TopWindow t;
        t.id = RegisterHandle(w);
        t.title = w->windowTitle().toStdString();
        out.push_back(t);
    }
    return out;
}

bool WinTopWindowsAvailable() {
    return WaylandWindowListOffered() || QtXDisplay() || !OnWaylandDisplay();
}

bool WinSetTopWindowPos(uint64_t id, uint32_t flags) {
    if (int done = WaylandSetTopWindowPos(id, flags); done >= 0)
        return done == 1;
    if (host::XDisplay* d = QtXDisplay())
        return X11SetPos(d, id, flags);
    auto* w = qobject_cast<QWidget*>(ObjectOfHandle(HWND(id)));
    if (!w)
        return false;
    if (flags & SWP_MINIMIZE)
        w->showMinimized();
    else if ((flags & SWP_RESTORE) && w->isMinimized())
        w->showNormal();
    return true;
}

APIRET WinLockupSystem() {
    static const std::vector<std::vector<std::string>> Lockers = {
        {"loginctl", "lock-session"},
        {"xdg-screensaver", "lock"},
        {"xscreensaver-command", "-lock"},
        {"gnome-screensaver-command", "--lock"},
        {"mate-screensaver-command", "--lock"},
        {"light-locker-command", "--lock"},
        {"dm-tool", "lock"},
        {"xflock4"},
    };
    // The first command to exit with 0 ends the search. A program that is not installed gives a
    // nonzero result and the next one is tried.
    for (const auto& argv : Lockers)
        if (RunDesktopCommand(argv, nullptr) == 0)
            return NO_ERROR;
    return ERROR_NOT_SUPPORTED;
}

bool PowerCanSuspend() {
    // A negative answer is kept as well, even one that came from both commands failing, so later
    // calls start no process until ForgetPowerState.
    if (PowerState >= 0)
        return PowerState == 1;
    std::string reply;
    int rc = RunDesktopCommand({"busctl", "--system", "--timeout=2", "call",
                                "org.freedesktop.login1", "/org/freedesktop/login1",
                                "org.freedesktop.login1.Manager", "CanSuspend"},
                               &reply);
    if (rc != 0) {
        // Drops whatever the failed busctl printed, so that SaysYes judges the dbus-send reply
        // alone.
        reply.clear();
        rc = RunDesktopCommand({"dbus-send", "--system", "--print-reply", "--reply-timeout=2000",
                                "--dest=org.freedesktop.login1", "/org/freedesktop/login1",
                                "org.freedesktop.login1.Manager.CanSuspend"},
                               &reply);
    }
    PowerState = rc == 0 && SaysYes(reply) ? 1 : 0;
    return PowerState == 1;
}

void ForgetPowerState() {
    PowerState = -1;
}

APIRET PowerSuspend() {
    if (RunDesktopCommand({"systemctl", "suspend"}, nullptr) == 0)
        return NO_ERROR;
    // Asks logind directly when systemctl fails; the true argument lets it ask the user for
    // authorization.
    if (RunDesktopCommand({"dbus-send", "--system", "--print-reply", "--reply-timeout=5000",
                           "--dest=org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager.Suspend", "boolean:true"},
                          nullptr) == 0)
        return NO_ERROR;
    return ERROR_NOT_SUPPORTED;
}
