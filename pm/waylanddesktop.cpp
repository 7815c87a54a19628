// SPDX-License-Identifier: MIT
#include "pm/waylanddesktop.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <cstdlib>
#include <memory>

#include "platform/keyboard.h"
#include "platform/linux/wayland_keystate.h"
#include "platform/linux/wayland_toplevels.h"
#include "pm/desktopactions.h"
#include "pm/pmdef.h"

namespace {

// The list's connection, made at the first question; gone when the compositor closes it.
host::WaylandToplevels* List() {
    static std::unique_ptr<host::WaylandToplevels> list;
    static bool tried = false;
    if (!tried && qApp) {
        tried = true;
        list = host::WaylandToplevels::Connect();
        if (list) {
            auto* notifier = new QSocketNotifier(list->Fd(), QSocketNotifier::Read, qApp);
            QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier] {
                if (!list->Dispatch()) {
                    notifier->setEnabled(false);
                    notifier->deleteLater();
                    list.reset();
                }
            });
        }
    }
    return list.get();
}

} // namespace

bool WaylandWindowListOffered() {
    return List() != nullptr;
}

bool InWaylandSession() {
    const char* display = getenv("WAYLAND_DISPLAY");
    return display && *display;
}

bool OnWaylandDisplay() {
    return qApp && QGuiApplication::platformName().startsWith("wayland");
}

bool WaylandTopWindows(std::vector<TopWindow>& out) {
    host::WaylandToplevels* list = List();
    if (!list || !list->Sync())
        return false;
    out.clear();
    for (const host::WaylandToplevel& t : list->List()) {
        TopWindow w;
        w.id = t.id;
        w.title = t.title.empty() ? t.appId : t.title;
        out.push_back(w);
    }
    return true;
}

int WaylandSetTopWindowPos(uint64_t id, uint32_t flags) {
    host::WaylandToplevels* list = List();
    if (!list)
        return -1;
    bool minimized = false, found = false;
    for (const host::WaylandToplevel& t : list->List())
        if (t.id == id) {
            found = true;
            minimized = t.minimized;
        }
    if (!found)
        return 0;
    bool ok = true;
    if (flags & SWP_MINIMIZE)
        ok = list->SetMinimized(id, true);
    else if ((flags & SWP_ACTIVATE) || ((flags & SWP_RESTORE) && minimized))
        ok = list->Activate(id); // unminimised first where it is
    return ok ? 1 : 0;
}

int WaylandActivatePid(bool (*owns)(uint32_t pid, void* data), void* data) {
    if (int done = host::SwayFocusPid(owns, data); done >= 0)
        return done;
    // KDE's list carries each window's process; wlroots' carries none (0).
    host::WaylandToplevels* list = List();
    if (!list || !list->Sync())
        return -1;
    bool pids = false;
    for (const host::WaylandToplevel& t : list->List()) {
        pids = pids || t.pid != 0;
        if (t.pid != 0 && owns(t.pid, data))
            return list->Activate(t.id) ? 1 : -1;
    }
    return pids ? 0 : -1;
}

namespace {

uint16_t ShiftStateOf(const host::WaylandLockKeys& k) {
    return uint16_t((k.caps ? KBDSTF_CAPSLOCK_ON : 0) | (k.num ? KBDSTF_NUMLOCK_ON : 0) |
                    (k.scroll ? KBDSTF_SCROLLLOCK_ON : 0));
}

} // namespace

bool WatchWaylandLockKeys(void (*onChange)(uint16_t shiftState)) {
    static std::unique_ptr<host::WaylandKeyState> keys;
    if (keys || !qApp)
        return bool(keys);
    keys = host::WaylandKeyState::Connect();
    if (!keys)
        return false;
    onChange(ShiftStateOf(keys->Keys()));
    auto* notifier = new QSocketNotifier(keys->Fd(), QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier, onChange] {
        const host::WaylandLockKeys before = keys->Keys();
        if (!keys->Dispatch()) {
            // KWin went: the keys are no longer known (the LEDs answer, where readable).
            notifier->setEnabled(false);
            notifier->deleteLater();
            keys.reset();
            onChange(0xffff);
        } else if (!(keys->Keys() == before))
            onChange(ShiftStateOf(keys->Keys()));
    });
    return true;
}
