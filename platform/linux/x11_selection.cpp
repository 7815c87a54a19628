// SPDX-License-Identifier: MIT
#include "platform/linux/x11.h"

#include <fcntl.h>

#include <X11/Xlib.h>

namespace host {

int X11ClaimSelection(const std::string& prefix, int* heldFd) {
    ::Display* d = XOpenDisplay(nullptr);
    if (!d)
        return -1;
    // A program started from here must not keep the claim alive after this process ends.
    fcntl(ConnectionNumber(d), F_SETFD, FD_CLOEXEC);
    int screen = DefaultScreen(d);
    std::string name = prefix + std::to_string(screen);
    Atom selection = XInternAtom(d, name.c_str(), False);
    Window self = XCreateSimpleWindow(d, RootWindow(d, screen), -1, -1, 1, 1, 0, 0, 0);
    XGrabServer(d);
    bool ours = false;
    if (XGetSelectionOwner(d, selection) == None) {
        XSetSelectionOwner(d, selection, self, CurrentTime);
        ours = XGetSelectionOwner(d, selection) == self;
    }
    XUngrabServer(d);
    XFlush(d);
    if (!ours) {
        XCloseDisplay(d);
        return 0;
    }
    *heldFd = ConnectionNumber(d);
    return 1; // the connection stays open: it holds the selection
}

bool X11DisplayAnswers() {
    ::Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    XCloseDisplay(d);
    return true;
}

} // namespace host
