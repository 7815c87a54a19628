// SPDX-License-Identifier: MIT
#include "platform/linux/x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <optional>

namespace host {

namespace {

// Reads window properties that a window manager keeps on the X server and asks it to activate or
// iconify windows. An X11Batch covers a group of calls: while it lives, this handler swallows X
// errors, where Xlib's default handler would end the process. That matters because a window can
// vanish between being listed and being queried; such a query then yields false, 0 or an empty
// title. ListProperty does the reading for client lists, atoms and process ids, and
// X11ClientTitles joins listing and title lookup into one call.
int IgnoreErrors(::Display*, XErrorEvent*) {
    return 0;
}

// A 32-bit list property of `type` (XA_WINDOW, XA_ATOM...), at most `most` items; false when
// the window has no such property of that type.
template <typename T>
bool ListProperty(::Display* d, Window w, const char* property, Atom type, long most,
                  std::vector<T>& out) {
    Atom got;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    bool ok = false;
    // The length counts 32-bit units, so for these properties it equals the item count. A longer
    // list is cut off at `most` without a sign, as `after` is not looked at.
    if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, most, False, type, &got,
                           &format, &count, &after, &data) == Success &&
        data) {
        // A property of another type also comes back as Success, with its real type in `got` and
        // no items, so the type has to be checked here. On false, `out` keeps its old contents.
        if (got == type && format == 32) {
            // Xlib hands 32-bit items out as longs.
            auto* items = reinterpret_cast<unsigned long*>(data);
            out.assign(items, items + count);
            ok = true;
        }
        XFree(data);
    }
    return ok;
}

// WM_NAME in whatever encoding its client chose (STRING, COMPOUND_TEXT, UTF8_STRING, a
// locale's own), as UTF-8 through Xlib's text property conversions. XFetchName reads STRING
// alone and skipped the rest, and handed Latin-1 bytes out as they were.
std::string IcccmName(::Display* d, Window w) {
    XTextProperty prop{};
    if (!XGetWMName(d, w, &prop) || !prop.value)
        return "";
    std::string name;
    char** list = nullptr;
    int count = 0;
    // A positive result counts characters with no UTF-8 form, given as a default character.
    if (prop.format == 8 && Xutf8TextPropertyToTextList(d, &prop, &list, &count) >= 0 && list) {
        for (int i = 0; i < count; ++i)
            name += list[i];
        XFreeStringList(list);
    } else if (prop.format == 8 && prop.encoding == XA_STRING) {
        for (unsigned long i = 0; i < prop.nitems; ++i) { // Latin-1
            const unsigned char c = prop.value[i];
            if (c < 0x80) {
                name += char(c);
            } else {
                name += char(0xC0 | (c >> 6));
                name += char(0x80 | (c & 0x3F));
            }
        }
    }
    XFree(prop.value);
    return name;
}

// The state the window manager keeps in WM_STATE (Normal, Iconic, Withdrawn); none when the
// window has no readable WM_STATE.
std::optional<long> WmState(::Display* d, Window w) {
    Atom wmState = XInternAtom(d, "WM_STATE", False);
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    std::optional<long> state;
    if (XGetWindowProperty(d, w, wmState, 0, 2, False, wmState, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (format == 32 && count >= 1)
            state = reinterpret_cast<long*>(data)[0];
        XFree(data);
    }
    return state;
}

} // namespace

X11Batch::X11Batch(XDisplay* display) : display_(display) {
    // The handler is process-wide, not per display, so nested batches must end in reverse order
    // for the right one to be restored.
    previous_ = reinterpret_cast<void (*)()>(XSetErrorHandler(IgnoreErrors));
}

X11Batch::~X11Batch() {
    // Errors arrive some time after the request that caused them. Waiting for the server here lets
    // late ones reach IgnoreErrors instead of the restored handler.
    XSync(display_, False);
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(previous_));
}

// The list sits on the root window. False means no list is published, which differs from true with
// an empty list: X11ClientTitles falls back only on false.
bool X11ClientList(X11Batch& x, std::vector<XWindowId>& clients) {
    ::Display* d = x.Connection();
    return ListProperty(d, DefaultRootWindow(d), "_NET_CLIENT_LIST", XA_WINDOW, 65536, clients);
}

std::vector<XWindowId> X11ViewableTopLevels(X11Batch& x) {
    ::Display* d = x.Connection();
    std::vector<XWindowId> out;
    Window rootRet, parent;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &rootRet, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n; ++i) {
            XWindowAttributes a;
            // A child destroyed since XQueryTree makes this call return 0 and is skipped.
            if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
                out.push_back(children[i]);
        }
        if (children)
            XFree(children);
    }
    return out;
}

std::string X11WindowTitle(X11Batch& x, XWindowId w) {
    ::Display* d = x.Connection();
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False, utf8, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        if (type == utf8 && format == 8)
            title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    if (title.empty())
        title = IcccmName(d, w);
    return title;
}

bool X11HasAtom(X11Batch& x, XWindowId w, const char* property, const char* atom) {
    ::Display* d = x.Connection();
    Atom wanted = XInternAtom(d, atom, False);
    std::vector<Atom> atoms;
    // The result can be ignored: on failure `atoms` stays empty and the answer is false.
    ListProperty(d, w, property, XA_ATOM, 1024, atoms);
    for (Atom a : atoms)
        if (a == wanted)
            return true;
    return false;
}

bool X11Iconic(X11Batch& x, XWindowId w) {
    if (X11HasAtom(x, w, "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"))
        return true;
    std::optional<long> state = WmState(x.Connection(), w);
    return state && *state == IconicState;
}

// 0 means the process is unknown; X11ClientOfPid skips such windows without calling `owns`.
uint32_t X11WindowPid(X11Batch& x, XWindowId w) {
    std::vector<unsigned long> pid;
    if (!ListProperty(x.Connection(), w, "_NET_WM_PID", XA_CARDINAL, 1, pid) || pid.size() != 1)
        return 0;
    return uint32_t(pid[0]);
}

XWindowId X11ClientOfPid(X11Batch& x, const std::function<bool(uint32_t pid)>& owns) {
    std::vector<XWindowId> clients;
    if (!X11ClientList(x, clients))
        return 0;
    for (XWindowId w : clients) {
        uint32_t pid = X11WindowPid(x, w);
        if (pid != 0 && owns(pid))
            return w;
    }
    return 0;
}

bool X11WindowExists(X11Batch& x, XWindowId w) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(x.Connection(), w, &attributes) != 0;
}

void X11Activate(X11Batch& x, XWindowId w) {
    ::Display* d = x.Connection();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2; // the request's source: a pager
    e.xclient.data.l[1] = CurrentTime;
    // The message goes to the root with the substructure masks because that is where a window
    // manager listens; the window itself is not told.
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
    XMapRaised(d, w);
    XFlush(d);
}

void X11Iconify(X11Batch& x, XWindowId w) {
    ::Display* d = x.Connection();
    XIconifyWindow(d, w, DefaultScreen(d));
    XFlush(d);
}

bool X11ClientTitles(XDisplay* display, std::vector<std::string>& titles) {
    if (!display)
        return false;
    X11Batch x(display);
    std::vector<XWindowId> windows;
    if (!X11ClientList(x, windows))
        windows = X11ViewableTopLevels(x);
    // Titles are appended to what the caller passed in, and a window without a title adds an empty
    // string.
    for (XWindowId w : windows)
        titles.push_back(X11WindowTitle(x, w));
    return true;
}

// ---- a panel of the desktop ----------------------------------------------------------------

namespace {

void SetCardinals(::Display* d, Window w, const char* property, const long* values, int n) {
    XChangeProperty(d, w, XInternAtom(d, property, False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values), n);
}

// The atom list `property` with `atoms` added (on) or taken out (off).
void EditAtomList(::Display* d, Window w, const char* property, const std::vector<Atom>& atoms,
                  bool on) {
    std::vector<Atom> list;
    ListProperty(d, w, property, XA_ATOM, 1024, list);
    for (Atom a : atoms) {
        std::erase(list, a);
        if (on)
            list.push_back(a);
    }
    Atom p = XInternAtom(d, property, False);
    if (list.empty()) {
        XDeleteProperty(d, w, p);
        return;
    }
    std::vector<long> items(list.begin(), list.end());
    XChangeProperty(d, w, p, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()), int(items.size()));
}

} // namespace

bool X11HasWindowManager(XDisplay* display) {
    if (!display)
        return false;
    X11Batch x(display);
    ::Display* d = x.Connection();
    std::vector<Window> check;
    if (!ListProperty(d, DefaultRootWindow(d), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1, check) ||
        check.size() != 1)
        return false;
    return X11WindowExists(x, check[0]);
}

bool X11Withdrawn(XDisplay* display, XWindowId w) {
    std::optional<long> state = WmState(display, w);
    return !state || *state == WithdrawnState;
}

void X11SetDockHints(XDisplay* display, XWindowId w, bool dock) {
    ::Display* d = display;
    EditAtomList(d, w, "_NET_WM_WINDOW_TYPE", {XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False)},
                 false);
    if (dock) {
        // First in the list: a manager takes the first type it knows.
        std::vector<Atom> types;
        ListProperty(d, w, "_NET_WM_WINDOW_TYPE", XA_ATOM, 1024, types);
        types.insert(types.begin(), XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False));
        std::vector<long> items(types.begin(), types.end());
        XChangeProperty(d, w, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(items.data()),
                        int(items.size()));
        const long everyDesktop = 0xFFFFFFFF;
        SetCardinals(d, w, "_NET_WM_DESKTOP", &everyDesktop, 1);
    } else {
        XDeleteProperty(d, w, XInternAtom(d, "_NET_WM_DESKTOP", False));
    }
    EditAtomList(d, w, "_NET_WM_STATE",
                 {XInternAtom(d, "_NET_WM_STATE_STICKY", False),
                  XInternAtom(d, "_NET_WM_STATE_ABOVE", False)},
                 dock);
    XFlush(d);
}

void X11SetStrut(XDisplay* display, XWindowId w, const X11Strut& strut) {
    ::Display* d = display;
    if (strut.edge == X11Strut::Edge::Off) {
        XDeleteProperty(d, w, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False));
        XDeleteProperty(d, w, XInternAtom(d, "_NET_WM_STRUT", False));
        XFlush(d);
        return;
    }
    // Struts are counted from the root window's edges, whatever the monitors.
    Window root;
    int x, y;
    unsigned int rootWidth = 0, rootHeight = 0, border, depth;
    XGetGeometry(d, DefaultRootWindow(d), &root, &x, &y, &rootWidth, &rootHeight, &border, &depth);
    // left, right, top, bottom; then the start and end of each: left_start_y, left_end_y,
    // right_start_y, right_end_y, top_start_x, top_end_x, bottom_start_x, bottom_end_x.
    long partial[12] = {};
    if (strut.edge == X11Strut::Edge::Top) {
        partial[2] = strut.bottom;
        partial[8] = strut.left;
        partial[9] = strut.right - 1;
    } else {
        partial[3] = long(rootHeight) - strut.top;
        partial[10] = strut.left;
        partial[11] = strut.right - 1;
    }
    SetCardinals(d, w, "_NET_WM_STRUT_PARTIAL", partial, 12);
    SetCardinals(d, w, "_NET_WM_STRUT", partial, 4);
    XFlush(d);
}

} // namespace host
