// SPDX-License-Identifier: MIT
#include "platform/linux/wayland_roundtrip.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <wayland-client.h>

namespace host {

namespace {

void Done(void* data, wl_callback* cb, uint32_t) {
    if (data) // null once the wait gave up
        *static_cast<bool*>(data) = true;
    wl_callback_destroy(cb);
}
const wl_callback_listener DoneListener = {Done};

long long NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

} // namespace

bool WaylandRoundtrip(wl_display* display, int ms) {
    bool done = false;
    wl_callback* cb = wl_display_sync(display);
    if (!cb)
        return false;
    wl_callback_add_listener(cb, &DoneListener, &done);
    const long long end = NowMs() + ms;
    while (!done) {
        if (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0)
                return false;
            continue;
        }
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return false;
        }
        long long left = end - NowMs();
        pollfd p{wl_display_get_fd(display), POLLIN, 0};
        int r = left > 0 ? poll(&p, 1, int(left)) : 0;
        if (r <= 0) {
            wl_display_cancel_read(display);
            if (r < 0 && errno == EINTR)
                continue;
            // The callback may still come; it then finds `done` gone: take it off first.
            if (!done)
                wl_proxy_set_user_data(reinterpret_cast<wl_proxy*>(cb), nullptr);
            return false;
        }
        if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0)
            return false;
    }
    return true;
}

wl_display* WaylandConnect(const wl_registry_listener* listener, void* data,
                           wl_registry** registry) {
    const char* name = getenv("WAYLAND_DISPLAY");
    if (!name || !*name) {
        errno = ENOENT;
        return nullptr;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    wl_registry* r = wl_display_get_registry(display);
    wl_registry_add_listener(r, listener, data);
    if (registry)
        *registry = r;
    return display;
}

} // namespace host
