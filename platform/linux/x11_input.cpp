// SPDX-License-Identifier: MIT
#include "platform/linux/x11.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace host {

namespace {

// Collects the display's pointer mapping, bell volume, key repeat rate and the state of the Print
// key into one X11InputFacts. Most of it is plain queries, but a foreign grab of Print shows only
// when grabbing it fails. PrintKeyHeld therefore installs NoteGrabError for a moment, and this
// flag carries the refusal back, since an Xlib error handler gets no caller data.
bool g_grabRefused = false;

int NoteGrabError(Display*, XErrorEvent* e) {
    if (e->error_code == BadAccess)
        g_grabRefused = true;
    return 0;
}

// Another client holds Print when our own grab of it is refused. The grab is let go at once.
bool PrintKeyHeld(Display* d) {
    KeyCode print = XKeysymToKeycode(d, XK_Print);
    if (print == 0)
        return false;
    Window root = DefaultRootWindow(d);
    // Errors of earlier requests are delivered to the old handler first, so they cannot set the
    // flag.
    XSync(d, False);
    g_grabRefused = false;
    XErrorHandler old = XSetErrorHandler(NoteGrabError);
    XGrabKey(d, print, AnyModifier, root, False, GrabModeAsync, GrabModeAsync);
    // A grab has no reply; only after this sync has a refusal surely arrived.
    XSync(d, False);
    bool held = g_grabRefused;
    if (!held)
        XUngrabKey(d, print, AnyModifier, root);
    XSync(d, False);
    XSetErrorHandler(old);
    return held;
}

} // namespace

bool QueryX11InputFacts(XDisplay* display, X11InputFacts& out) {
    ::Display* d = display;
    out = X11InputFacts{};
    if (!d)
        return false;
    unsigned char map[256];
    int buttons = XGetPointerMapping(d, map, sizeof map);
    // The map gives the logical button for each physical one: {3, 2, 1} is swapped, {1, 2, 3} is
    // not.
    out.buttonsSwapped = buttons >= 3 && map[0] == 3 && map[2] == 1;
    XKeyboardState kbd{};
    XGetKeyboardControl(d, &kbd);
    out.bellPercent = kbd.bell_percent;
    unsigned delay = 0, interval = 0;
    if (XkbGetAutoRepeatRate(d, XkbUseCoreKbd, &delay, &interval)) {
        out.repeatKnown = true;
        out.repeatDelayMs = static_cast<int>(delay);
        out.repeatIntervalMs = static_cast<int>(interval);
    }
    out.printKeyHeld = PrintKeyHeld(d);
    return true;
}

} // namespace host
