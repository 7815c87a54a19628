// SPDX-License-Identifier: MIT
// The X11 primitives on a real X server with a window manager (run_under_openbox.sh): the
// windows are another client's (a second connection of the test), as the program meets them.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/linux/x11.h"
#include "processes.h"

// After gtest: Xlib's macros (None, Bool, Status) would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Generous: on a loaded machine the window manager may take seconds to take up a window.
bool WaitFor(const std::function<bool()>& done) {
    return WaitUntil(done, 15000);
}

class X11Test : public ::testing::Test {
  protected:
    void SetUp() override {
        self_ = XOpenDisplay(nullptr);
        other_ = XOpenDisplay(nullptr);
        ASSERT_TRUE(self_ && other_) << "run under run_under_openbox.sh";
        ASSERT_TRUE(WindowManagerTakesWindows());
    }

    // openbox announces itself before it has finished starting, and a map request that comes
    // in between can stay unanswered: once per run, a probe window is mapped again until the
    // window manager lists it.
    bool WindowManagerTakesWindows() {
        static bool ready = false;
        if (ready)
            return true;
        Window probe =
            XCreateSimpleWindow(other_, DefaultRootWindow(other_), 0, 0, 10, 10, 0, 0, 0);
        for (int attempt = 0; attempt < 20 && !ready; ++attempt) {
            XUnmapWindow(other_, probe);
            XMapWindow(other_, probe);
            XSync(other_, False);
            ready = WaitUntil([&] { return Listed(probe); }, 500);
        }
        XDestroyWindow(other_, probe);
        XSync(other_, False);
        return ready;
    }
    void TearDown() override {
        if (other_)
            XCloseDisplay(other_);
        if (self_)
            XCloseDisplay(self_);
    }

    // A mapped top-level window of the other client; a title or pid of "" / 0 is not set.
    // wmBytes: WM_NAME written as they are, of type wmType.
    Window OtherWindow(const std::string& netName, const char* wmName, uint32_t pid = 0,
                       const std::string& wmBytes = "", const char* wmType = "STRING") {
        Window w = XCreateSimpleWindow(other_, DefaultRootWindow(other_), 0, 0, 120, 60, 0, 0, 0);
        if (!netName.empty())
            XChangeProperty(other_, w, XInternAtom(other_, "_NET_WM_NAME", False),
                            XInternAtom(other_, "UTF8_STRING", False), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(netName.data()),
                            int(netName.size()));
        if (wmName)
            XStoreName(other_, w, wmName);
        if (!wmBytes.empty())
            XChangeProperty(other_, w, XA_WM_NAME, XInternAtom(other_, wmType, False), 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(wmBytes.data()),
                            int(wmBytes.size()));
        if (pid) {
            unsigned long value = pid;
            XChangeProperty(other_, w, XInternAtom(other_, "_NET_WM_PID", False), XA_CARDINAL, 32,
                            PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
        }
        XMapWindow(other_, w);
        XSync(other_, False);
        return w;
    }

    bool Listed(Window w) {
        host::X11Batch x(self_);
        std::vector<host::XWindowId> clients;
        if (!host::X11ClientList(x, clients))
            return false;
        for (host::XWindowId c : clients)
            if (c == w)
                return true;
        return false;
    }

    Window Active() {
        Atom type;
        int format;
        unsigned long count = 0, after;
        unsigned char* data = nullptr;
        Window active = 0;
        if (XGetWindowProperty(self_, DefaultRootWindow(self_),
                               XInternAtom(self_, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                               XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data) {
            if (count == 1)
                active = reinterpret_cast<Window*>(data)[0];
            XFree(data);
        }
        return active;
    }

    bool Iconic(Window w) {
        host::X11Batch x(self_);
        return host::X11Iconic(x, w);
    }

    Display* self_ = nullptr;
    Display* other_ = nullptr;
};

TEST_F(X11Test, TitlesAnotherClientSetAreReadBack) {
    struct Case {
        std::string netName;
        const char* wmName;
        std::string expected;
        std::string wmBytes = ""; // WM_NAME of wmType, written raw
        const char* wmType = "STRING";
    } cases[] = {
        {"Grüße – 東京", "plain", "Grüße – 東京"}, // UTF-8 first, whole
        {"", "Only Name", "Only Name"},            // the ICCCM name without an EWMH one
        {"", nullptr, ""},
        // The ICCCM name in its other encodings: Latin-1, compound text (Latin-1 in the right
        // half, then ISO 8859-7 designated there by ESC - F), UTF-8.
        {"", nullptr, "Grüße",
         "Gr\xFC\xDF"
         "e"},
        {"", nullptr, "Grüße Ωμέγα",
         "Gr\xFC\xDF"
         "e \x1B\x2D\x46\xD9\xEC\xDD\xE3\xE1",
         "COMPOUND_TEXT"},
        {"", nullptr, "Ωμέγα 東京", "Ωμέγα 東京", "UTF8_STRING"},
    };
    std::vector<Window> windows;
    for (const Case& c : cases)
        windows.push_back(OtherWindow(c.netName, c.wmName, 0, c.wmBytes, c.wmType));
    for (size_t i = 0; i < windows.size(); ++i) {
        host::X11Batch x(self_);
        EXPECT_EQ(host::X11WindowTitle(x, windows[i]), cases[i].expected) << i;
    }
    // The switch list holds them once the window manager lists them.
    ASSERT_TRUE(WaitFor([&] { return Listed(windows[0]) && Listed(windows[1]); }));
    std::vector<std::string> titles;
    ASSERT_TRUE(host::X11ClientTitles(self_, titles));
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Grüße – 東京"), titles.end());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Only Name"), titles.end());
    std::vector<std::string> none;
    EXPECT_FALSE(host::X11ClientTitles(nullptr, none));
}

TEST_F(X11Test, FindsActivatesAndMinimisesAnotherClientsWindowByPid) {
    Window first = OtherWindow("First", nullptr, 4000001);
    Window second = OtherWindow("Second", nullptr, 4000002);
    ASSERT_TRUE(WaitFor([&] { return Listed(first) && Listed(second); }));
    {
        host::X11Batch x(self_);
        EXPECT_EQ(host::X11WindowPid(x, second), 4000002u);
        EXPECT_EQ(host::X11ClientOfPid(x, [](uint32_t pid) { return pid == 4000002; }), second);
        EXPECT_EQ(host::X11ClientOfPid(x, [](uint32_t pid) { return pid == 1; }), 0u);
    }

    for (Window w : {first, second, first}) {
        {
            host::X11Batch x(self_);
            host::X11Activate(x, w);
        }
        EXPECT_TRUE(WaitFor([&] { return Active() == w; })) << w;
    }

    {
        host::X11Batch x(self_);
        host::X11Iconify(x, second);
    }
    EXPECT_TRUE(WaitFor([&] { return Iconic(second); }));
    EXPECT_FALSE(Iconic(first));
    // Activation brings a minimised window back.
    {
        host::X11Batch x(self_);
        host::X11Activate(x, second);
    }
    EXPECT_TRUE(WaitFor([&] { return !Iconic(second) && Active() == second; }));
}

int Noted = 0;
int NoteError(Display*, XErrorEvent*) {
    ++Noted;
    return 0;
}

// Xlib's own handler ends the process on the first BadWindow: a window that closes while the
// desktop is looked at must cost nothing but its answers.
TEST_F(X11Test, AWindowThatVanishedAnswersEmptyInsideABatch) {
    Window gone = OtherWindow("Gone", "Gone", 4000003);
    XDestroyWindow(other_, gone);
    XSync(other_, False);
    XErrorHandler before = XSetErrorHandler(NoteError);
    Noted = 0;
    {
        host::X11Batch x(self_);
        EXPECT_FALSE(host::X11WindowExists(x, gone));
        EXPECT_EQ(host::X11WindowTitle(x, gone), "");
        EXPECT_EQ(host::X11WindowPid(x, gone), 0u);
        EXPECT_FALSE(host::X11Iconic(x, gone));
        host::X11Iconify(x, gone);
    }
    EXPECT_EQ(Noted, 0);
    // The handler in force before the batch is in force again after it.
    EXPECT_EQ(XSetErrorHandler(before), NoteError);
}

} // namespace
