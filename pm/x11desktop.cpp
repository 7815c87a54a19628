// SPDX-License-Identifier: MIT
#include "pm/x11desktop.h"

#include <QGuiApplication>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

void* QtXDisplay() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? static_cast<void*>(x11->display()) : nullptr;
}

namespace {

std::string WindowTitle(Display* d, Window w) {
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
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

// Tolerates windows that vanish while they are looked at.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

bool X11ClientTitles(void* display, std::vector<std::string>& titles) {
    auto* d = static_cast<Display*>(display);
    if (!d)
        return false;
    XErrorHandler old = XSetErrorHandler(IgnoreErrors);
    Window root = DefaultRootWindow(d);
    Atom clientList = XInternAtom(d, "_NET_CLIENT_LIST", False);
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    bool managed = XGetWindowProperty(d, root, clientList, 0, 65536, False, XA_WINDOW, &type,
                                      &format, &count, &after, &data) == Success &&
                   data && type == XA_WINDOW && format == 32;
    if (managed) {
        auto* windows = reinterpret_cast<Window*>(data);
        for (unsigned long i = 0; i < count; ++i)
            titles.push_back(WindowTitle(d, windows[i]));
    } else {
        Window rootRet, parent;
        Window* children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(d, root, &rootRet, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n; ++i) {
                XWindowAttributes a;
                if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
                    titles.push_back(WindowTitle(d, children[i]));
            }
            if (children)
                XFree(children);
        }
    }
    if (data)
        XFree(data);
    XSync(d, False);
    XSetErrorHandler(old);
    return true;
}
