// SPDX-License-Identifier: MIT
#include "x11_cursor.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

// Both failure returns come before the first write to out, so a failed read leaves the caller's
// values as they were.
bool ReadRootCursor(void* display, ShownCursor& out) {
    auto* d = static_cast<Display*>(display);
    int event = 0, error = 0;
    if (!d || !XFixesQueryExtension(d, &event, &error))
        return false;
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, 300, 300);
    XSync(d, False);
    XFixesCursorImage* image = XFixesGetCursorImage(d);
    if (!image)
        return false;
    out.width = image->width;
    out.height = image->height;
    out.xhot = image->xhot;
    out.yhot = image->yhot;
    out.argb.assign(size_t(image->width) * image->height, 0);
    // XFixes gives each 32-bit pixel in an unsigned long, 8 bytes wide on 64-bit Linux, so they
    // are narrowed one by one; a block copy would misplace them.
    for (size_t i = 0; i < out.argb.size(); ++i)
        out.argb[i] = uint32_t(image->pixels[i]);
    XFree(image);
    return true;
}
