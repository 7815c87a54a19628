// SPDX-License-Identifier: MIT
// The X11 primitives of the suite, each written once: window titles, the window manager's
// client list and its messages (EWMH), the XKB lock-key indicators, the root window's pointer,
// the server's input settings and the one-copy selection.
//
// Every call but X11ClaimSelection works on a display the caller has open (in the GUI the one
// Qt has open, so no second connection is made); nullptr means no X display. No X11 header
// here: its macros (None, Status, Bool...) break Qt and gtest headers.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct _XDisplay; // Xlib's Display

namespace host {

using XDisplay = ::_XDisplay;
using XWindowId = uint64_t;

// ---- windows of other clients (x11_ewmh.cpp) -----------------------------------------------

// A run of requests about windows of other clients on one display: an error from a window
// that vanished meanwhile is ignored instead of ending the program. The end waits for the
// server once (so the errors of the run arrive inside it) and puts the previous error handler
// back. The calls below take one as their proof that they run inside it.
class X11Batch {
  public:
    explicit X11Batch(XDisplay* display);
    ~X11Batch();
    X11Batch(const X11Batch&) = delete;
    X11Batch& operator=(const X11Batch&) = delete;
    XDisplay* Connection() const { return display_; }

  private:
    XDisplay* display_;
    void (*previous_)() = nullptr;
};

// The window manager's clients (_NET_CLIENT_LIST), in its order. false when no window manager
// publishes the list.
bool X11ClientList(X11Batch& x, std::vector<XWindowId>& clients);
// The root window's mapped (viewable) children, bottom first: the top-level windows where no
// window manager lists its clients.
std::vector<XWindowId> X11ViewableTopLevels(X11Batch& x);
// _NET_WM_NAME (UTF-8), else WM_NAME; "" when the window has neither.
std::string X11WindowTitle(X11Batch& x, XWindowId w);
// Whether the atom list `property` of the window (_NET_WM_STATE, _NET_WM_WINDOW_TYPE...)
// holds `atom`.
bool X11HasAtom(X11Batch& x, XWindowId w, const char* property, const char* atom);
// Minimised: _NET_WM_STATE_HIDDEN, or WM_STATE IconicState.
bool X11Iconic(X11Batch& x, XWindowId w);
// _NET_WM_PID, 0 when the window does not tell.
uint32_t X11WindowPid(X11Batch& x, XWindowId w);
// The first client of the window manager whose _NET_WM_PID satisfies `owns`, 0 when none.
XWindowId X11ClientOfPid(X11Batch& x, const std::function<bool(uint32_t pid)>& owns);
// Whether the window still exists.
bool X11WindowExists(X11Batch& x, XWindowId w);
// Brings the window forward: a pager's _NET_ACTIVE_WINDOW request (window managers honour it
// without focus-stealing checks), and mapped and raised, so that a minimised one comes back.
void X11Activate(X11Batch& x, XWindowId w);
// Asks the window manager to minimise the window (ICCCM WM_CHANGE_STATE).
void X11Iconify(X11Batch& x, XWindowId w);

// Titles of the window manager's clients; without a client list, of the root's mapped
// children. false when there is no display.
bool X11ClientTitles(XDisplay* display, std::vector<std::string>& titles);

// ---- a panel of the desktop (x11_ewmh.cpp) -------------------------------------------------

// The room a panel along the top or bottom edge of a monitor keeps free, in the root
// window's pixels: the panel's columns [left, right) and rows [top, bottom).
struct X11Strut {
    enum class Edge { Off, Top, Bottom } edge = Edge::Off;
    int left = 0, right = 0, top = 0, bottom = 0;
};

// Whether a window manager that speaks EWMH runs (_NET_SUPPORTING_WM_CHECK names a live window).
bool X11HasWindowManager(XDisplay* display);
// Whether the window manager has let the window go (no WM_STATE, or WithdrawnState): a
// window's type, desktop and states are read when it maps, and the manager erases the
// latter two when it lets a window go, so they are set only after that.
bool X11Withdrawn(XDisplay* display, XWindowId w);
// Sets, on a window that is not mapped, the hints of a dock: _NET_WM_WINDOW_TYPE_DOCK, on
// every desktop (_NET_WM_DESKTOP 0xFFFFFFFF), _NET_WM_STATE_STICKY and _NET_WM_STATE_ABOVE;
// with dock false takes them away again (an ordinary window). Other types and states stay.
void X11SetDockHints(XDisplay* display, XWindowId w, bool dock);
// _NET_WM_STRUT_PARTIAL and _NET_WM_STRUT: from the root's top edge down to the strut's
// bottom, or from the root's bottom edge up to its top, over its columns; Edge::None
// deletes both.
void X11SetStrut(XDisplay* display, XWindowId w, const X11Strut& strut);

// ---- XKB lock-key indicators (x11_xkb.cpp) -------------------------------------------------

// The indicators of the lock keys, by the names the server gives them.
struct X11Indicators {
    int eventBase = -1;    // XKB's event code on this display
    uint32_t capsMask = 0; // the bit of each lock key in the indicator state, 0 when unnamed
    uint32_t numMask = 0;
    uint32_t scrollMask = 0;
    uint32_t state = 0; // the state of all 32 indicators as it stands now
};

// A few round trips, once: XKB present, where each lock key's indicator sits and how it
// stands. false without XKB or when the server names none of the three.
bool X11QueryIndicators(XDisplay* display, X11Indicators& out);
// Adds the indicator state events to the display's XKB event selection (the other XKB events
// already selected, such as a toolkit's own, stay as they are).
bool X11SelectIndicatorEvents(XDisplay* display);
// Reads an XKB IndicatorStateNotify from a raw 32-byte wire event (as xcb hands events
// out); false for any other event.
bool X11IndicatorEvent(const void* wireEvent, int eventBase, uint32_t& state);

// ---- the root window's pointer (x11_pointer.cpp) --------------------------------------------

// Pixels are premultiplied ARGB, row by row from the top left.
bool X11SetRootPointer(XDisplay* display, const uint32_t* argb, int width, int height, int hotX,
                       int hotY);
// The pointer the cursor theme in force has under `name` (the root's default without one).
bool X11SetRootThemePointer(XDisplay* display, const char* name);

// ---- the server's input settings (x11_input.cpp) -------------------------------------------

// What the X server says about the pointer and the keyboard: the button mapping, the bell,
// the key repeat timing and whether some client holds the Print Screen key.
struct X11InputFacts {
    bool buttonsSwapped = false; // buttons 1 and 3 exchanged (a left-handed mapping)
    int bellPercent = 0;         // the bell's volume, 0 = silent
    bool repeatKnown = false;    // the server told its key repeat timing
    int repeatDelayMs = 0;       // before a held key (or scroll arrow) starts repeating
    int repeatIntervalMs = 0;    // between repeats
    bool printKeyHeld = false;   // a client (a screenshot tool) has grabbed Print
};

// false without an X display.
bool QueryX11InputFacts(XDisplay* display, X11InputFacts& out);

// ---- one copy per display (x11_selection.cpp) -----------------------------------------------

// Claims the selection `prefix` + the default screen's number on a connection of its own
// (opened from DISPLAY, not inherited by programs started later), under a server grab so that
// two starts cannot both win. 1 when claimed: the connection stays open and holds it, its
// descriptor in *heldFd; 0 when another client holds it; -1 when there is no X display.
int X11ClaimSelection(const std::string& prefix, int* heldFd);

// True when the display DISPLAY names accepts a connection (opened and closed again): the
// toolkit ends the process with an abort when it cannot connect.
bool X11DisplayAnswers();

} // namespace host
