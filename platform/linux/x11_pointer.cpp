// SPDX-License-Identifier: MIT
#include "platform/linux/x11.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>

namespace host {

// Sets the pointer shown over the root window, from ARGB pixels or from a cursor name in the
// theme. Both ways load a cursor, define it on the root and free their own id at once, because the
// server keeps the cursor for as long as a window uses it. Windows that define no cursor of their
// own inherit the root's.
bool X11SetRootPointer(XDisplay* display, const uint32_t* argb, int width, int height, int hotX,
                       int hotY) {
    ::Display* d = display;
    if (!d || !argb || width <= 0 || height <= 0)
        return false;
    XcursorImage* image = XcursorImageCreate(width, height);
    if (!image)
        return false;
    image->xhot = XcursorDim(hotX);
    image->yhot = XcursorDim(hotY);
    for (int i = 0; i < width * height; ++i)
        image->pixels[i] = argb[i];
    Cursor cursor = XcursorImageLoadCursor(d, image);
    XcursorImageDestroy(image);
    if (!cursor)
        return false;
    XDefineCursor(d, DefaultRootWindow(d), cursor);
    XFreeCursor(d, cursor); // the root keeps it
    XFlush(d);
    return true;
}

bool X11SetRootThemePointer(XDisplay* display, const char* name) {
    ::Display* d = display;
    if (!d)
        return false;
    Cursor cursor = XcursorLibraryLoadCursor(d, name);
    if (cursor) {
        XDefineCursor(d, DefaultRootWindow(d), cursor);
        XFreeCursor(d, cursor);
    } else {
        // An unknown name takes the root back to the server's default pointer and still counts as
        // success.
        XUndefineCursor(d, DefaultRootWindow(d));
    }
    XFlush(d);
    return true;
}

} // namespace host
