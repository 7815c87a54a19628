// SPDX-License-Identifier: MIT
#include "pm/x11desktop.h"

#include <QGuiApplication>

// Asks Qt for its X connection; nullptr without an application or X11.
host::XDisplay* QtXDisplay() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}
