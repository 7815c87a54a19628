// SPDX-License-Identifier: MIT
// Built without the Wayland parts: the line is always its own window, on XWayland in a
// Wayland session.
#include "shell/linesurface.h"

#include <cstdlib>

std::unique_ptr<LineSurface> ChooseLineSurface() {
    return nullptr;
}

void ChooseToolkitPlatform() {
    auto set = [](const char* name) {
        const char* v = getenv(name);
        return v && *v;
    };
    if (set("WAYLAND_DISPLAY") && set("DISPLAY") && !set("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
}
