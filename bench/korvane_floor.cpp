// SPDX-License-Identifier: MIT
// The least a once-a-second status line can cost here, for bench/korvane_bench.sh to set
// korvane against: a program that wakes on every whole second and does nothing else
// ("sleep"), and one that also puts a few changed cells' worth of pixels (a 24 x 19 image)
// into a window of its own on the X display and flushes them ("x11"), as any line that
// shows a live figure must. Usage: korvane_floor sleep|x11
#include <X11/Xlib.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Sleeps to the next whole second of the wall clock, as korvane's tick does.
void SleepToNextSecond() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    timespec at{now.tv_sec + 1, 0};
    clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &at, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    const bool x11 = argc > 1 && strcmp(argv[1], "x11") == 0;
    if (!x11) {
        for (;;)
            SleepToNextSecond();
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        fprintf(stderr, "korvane_floor: no display\n");
        return 1;
    }
    const int screen = DefaultScreen(d);
    Window w =
        XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 1280, 21, 0, 0, WhitePixel(d, screen));
    XStoreName(d, w, "Floor Line");
    XMapWindow(d, w);
    GC gc = XCreateGC(d, w, 0, nullptr);
    constexpr int Width = 24, Height = 19;
    std::vector<uint32_t> pixels(Width * Height);
    XImage* image = XCreateImage(d, DefaultVisual(d, screen), DefaultDepth(d, screen), ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels.data()), Width, Height, 32, 0);
    XSync(d, False);
    for (uint32_t tick = 0;; ++tick) {
        SleepToNextSecond();
        // Something new to show, as a changing figure is.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = ((i + tick) % 7) ? 0xFFFFFFu : 0x000000u;
        XPutImage(d, w, gc, image, 0, 0, 1200, 1, Width, Height);
        XFlush(d);
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
        }
    }
}
