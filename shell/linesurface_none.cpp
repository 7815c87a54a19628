// SPDX-License-Identifier: MIT
// Built without the Wayland parts: the line is always its own window.
#include "shell/linesurface.h"

std::unique_ptr<LineSurface> ChooseLineSurface() {
    return nullptr;
}
