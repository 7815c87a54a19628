// SPDX-License-Identifier: MIT
// Starts a program and times, from its exec, the map of its window titled TITLE and the
// first pixel of text inside it (a pixel inside the window's one-pixel border darker than
// half grey, once most of it shows the light background): korvane_firstpaint TITLE PROGRAM
// [ARGS...]. Prints "map_ms text_ms". The window is read back with XGetImage about every 0.2 ms.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

static double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static bool Titled(Display* d, Window w, const char* title) {
    char* name = nullptr;
    bool same = XFetchName(d, w, &name) && name && strcmp(name, title) == 0;
    if (name)
        XFree(name);
    return same;
}

static int Ignore(Display*, XErrorEvent*) {
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 2;
    XSetErrorHandler(Ignore);
    const char* title = argv[1];
    Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);
    const double start = Now();
    pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    Window shown = 0;
    double mapped = -1, text = -1;
    while (text < 0 && Now() - start < 10000) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == CreateNotify)
                XSelectInput(d, e.xcreatewindow.window, StructureNotifyMask);
            else if (e.type == MapNotify && !shown && Titled(d, e.xmap.window, title)) {
                mapped = Now() - start;
                shown = e.xmap.window;
            }
        }
        if (!shown) {
            usleep(100);
            continue;
        }
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, shown, &a) || a.map_state != IsViewable)
            continue;
        XImage* image = XGetImage(d, shown, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        if (image) {
            // Painted (mostly the light background: an unpainted window reads black) and
            // with ink on it.
            long light = 0, dark = 0, all = 0;
            for (int y = 2; y < a.height - 2; ++y)
                for (int x = 2; x < a.width - 2; ++x, ++all) {
                    unsigned long p = XGetPixel(image, x, y);
                    int grey = int(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
                    (grey < 128 ? dark : light) += 1;
                }
            if (light > all / 2 && dark > 0)
                text = Now() - start;
            XDestroyImage(image);
        }
        usleep(200);
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    printf("%.1f %.1f\n", mapped, text);
    return mapped < 0 || text < 0;
}
