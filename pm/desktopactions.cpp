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

#include "pm/window.h"
#include "pm/x11desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

DesktopCommandSeam DesktopCommands;

namespace {

constexpr int CommandTimeoutMs = 5000;

int SpawnAndWait(const std::vector<std::string>& argv, std::string* output) {
    if (argv.empty())
        return -1;
    int pipefd[2];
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
    close(pipefd[1]);
    if (rc != 0) {
        close(pipefd[0]);
        return -1;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(CommandTimeoutMs);
    bool timedOut = false;
    char buffer[4096];
    for (;;) {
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
        if (output && output->size() < 65536)
            output->append(buffer, size_t(got));
    }
    close(pipefd[0]);
    if (timedOut)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// ---- X11 ------------------------------------------------------------------------------------

Display* XDisplay() {
    return static_cast<Display*>(QtXDisplay());
}

int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

std::vector<Atom> AtomList(Display* d, Window w, const char* property) {
    std::vector<Atom> atoms;
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, 1024, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        if (type == XA_ATOM && format == 32)
            atoms.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
        XFree(data);
    }
    return atoms;
}

bool HasAtom(Display* d, Window w, const char* property, const char* atom) {
    Atom wanted = XInternAtom(d, atom, False);
    for (Atom a : AtomList(d, w, property))
        if (a == wanted)
            return true;
    return false;
}

std::string Title(Display* d, Window w) {
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False, utf8, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        if (type == utf8 && format == 8)
            title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(d, w, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

bool Iconic(Display* d, Window w) {
    if (HasAtom(d, w, "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"))
        return true;
    Atom wmState = XInternAtom(d, "WM_STATE", False);
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    bool iconic = false;
    if (XGetWindowProperty(d, w, wmState, 0, 2, False, wmState, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        iconic = format == 32 && count >= 1 && reinterpret_cast<long*>(data)[0] == IconicState;
        XFree(data);
    }
    return iconic;
}

std::vector<TopWindow> X11TopWindows(Display* d) {
    std::vector<TopWindow> out;
    XErrorHandler old = XSetErrorHandler(IgnoreErrors);
    Window root = DefaultRootWindow(d);
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, root, XInternAtom(d, "_NET_CLIENT_LIST", False), 0, 65536, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data) {
        if (type == XA_WINDOW && format == 32) {
            auto* windows = reinterpret_cast<Window*>(data);
            for (unsigned long i = 0; i < count; ++i) {
                TopWindow t;
                t.id = windows[i];
                t.title = Title(d, windows[i]);
                t.desktop =
                    HasAtom(d, windows[i], "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP") ||
                    HasAtom(d, windows[i], "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK");
                out.push_back(t);
            }
        }
        XFree(data);
    }
    XSync(d, False);
    XSetErrorHandler(old);
    return out;
}

bool X11SetPos(Display* d, Window w, uint32_t flags) {
    XErrorHandler old = XSetErrorHandler(IgnoreErrors);
    XWindowAttributes attributes;
    bool exists = XGetWindowAttributes(d, w, &attributes) != 0;
    if (exists) {
        if (flags & SWP_MINIMIZE) {
            XIconifyWindow(d, w, DefaultScreen(d));
        } else if ((flags & SWP_RESTORE) && Iconic(d, w)) {
            // A pager's request to show the window: the window manager maps and raises it.
            XEvent e{};
            e.xclient.type = ClientMessage;
            e.xclient.window = w;
            e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = 2;
            e.xclient.data.l[1] = CurrentTime;
            XSendEvent(d, DefaultRootWindow(d), False,
                       SubstructureRedirectMask | SubstructureNotifyMask, &e);
            XMapRaised(d, w);
        }
        XFlush(d);
    }
    XSync(d, False);
    XSetErrorHandler(old);
    return exists;
}

// ---- Power ----------------------------------------------------------------------------------

int PowerState = -1; // -1 not asked yet, 0 cannot suspend, 1 can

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
    if (Display* d = XDisplay())
        return X11TopWindows(d);
    std::vector<TopWindow> out;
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

bool WinSetTopWindowPos(uint64_t id, uint32_t flags) {
    if (Display* d = XDisplay())
        return X11SetPos(d, Window(id), flags);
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
    for (const auto& argv : Lockers)
        if (RunDesktopCommand(argv, nullptr) == 0)
            return NO_ERROR;
    return ERROR_NOT_SUPPORTED;
}

bool PowerCanSuspend() {
    if (PowerState >= 0)
        return PowerState == 1;
    std::string reply;
    int rc = RunDesktopCommand({"busctl", "--system", "--timeout=2", "call",
                                "org.freedesktop.login1", "/org/freedesktop/login1",
                                "org.freedesktop.login1.Manager", "CanSuspend"},
                               &reply);
    if (rc != 0) {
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
    if (RunDesktopCommand({"dbus-send", "--system", "--print-reply", "--reply-timeout=5000",
                           "--dest=org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager.Suspend", "boolean:true"},
                          nullptr) == 0)
        return NO_ERROR;
    return ERROR_NOT_SUPPORTED;
}
