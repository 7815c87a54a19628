// SPDX-License-Identifier: MIT
// Built without the Wayland parts: no compositor's window list.
#include <QGuiApplication>
#include <cstdlib>

#include "pm/waylanddesktop.h"

bool InWaylandSession() {
    const char* display = getenv("WAYLAND_DISPLAY");
    return display && *display;
}

bool OnWaylandDisplay() {
    return qApp && QGuiApplication::platformName().startsWith("wayland");
}
bool WaylandWindowListOffered() {
    return false;
}
bool WaylandTopWindows(std::vector<TopWindow>&) {
    return false;
}
int WaylandSetTopWindowPos(uint64_t, uint32_t) {
    return -1;
}
int WaylandActivatePid(bool (*)(uint32_t, void*), void*) {
    return -1;
}
bool WatchWaylandLockKeys(void (*)(uint16_t)) {
    return false;
}
