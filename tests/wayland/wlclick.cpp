// SPDX-License-Identifier: MIT
// wlclick: a virtual pointer and keyboard (zwlr_virtual_pointer_v1, zwp_virtual_keyboard_v1;
// on KWin its fake input, org_kde_kwin_fake_input, which it offers only to programs whose
// desktop entry names it), the tests' hands on a headless compositor, which has no input
// devices. It reads commands,
// one a line, from standard input:
//   X Y BUTTON...   moves to X,Y of the first output and clicks each button in turn (left,
//                   right, both: pressed together), as a user would
//   key CODE...     presses and lets go of each key (evdev codes: 1 Escape, 28 Enter)
// and answers "ok" on standard output once the compositor has them all. The devices live as
// long as the program: a client binds its seat's pointer when the seat says it has one, so a
// pointer made for one click alone would be gone before the client could see it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <linux/input-event-codes.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "fake-input-client-protocol.h"
#include "platform/linux/wayland_wlr.h"

namespace {

struct Globals {
    wl_proxy* manager = nullptr;
    wl_proxy* keyboards = nullptr;
    org_kde_kwin_fake_input* fake = nullptr;
    wl_seat* seat = nullptr;
    wl_output* output = nullptr;
    int width = 0, height = 0;
};

void Mode(void* data, wl_output*, uint32_t flags, int32_t w, int32_t h, int32_t) {
    auto* g = static_cast<Globals*>(data);
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        g->width = w;
        g->height = h;
    }
}
void Geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
              const char*, int32_t) {}
const wl_output_listener OutputListener = {Geometry, Mode, nullptr, nullptr, nullptr, nullptr};

void Global(void* data, wl_registry* r, uint32_t name, const char* iface, uint32_t version) {
    auto* g = static_cast<Globals*>(data);
    if (strcmp(iface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g->manager = static_cast<wl_proxy*>(wl_registry_bind(
            r, name, &zwlr_virtual_pointer_manager_v1_interface, version < 2 ? version : 2));
    else if (strcmp(iface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        g->keyboards = static_cast<wl_proxy*>(
            wl_registry_bind(r, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    else if (strcmp(iface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        g->fake = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(r, name, &org_kde_kwin_fake_input_interface, 4));
    else if (strcmp(iface, wl_seat_interface.name) == 0 && !g->seat)
        g->seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
    else if (strcmp(iface, wl_output_interface.name) == 0 && !g->output) {
        g->output = static_cast<wl_output*>(wl_registry_bind(r, name, &wl_output_interface, 1));
        wl_output_add_listener(g->output, &OutputListener, g);
    }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener RegistryListener = {Global, GlobalRemove};

// A keyboard needs a keymap before its keys mean anything: the default one of xkbcommon.
wl_proxy* MakeKeyboard(const Globals& g) {
    xkb_context* ctx = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_rule_names names{};
    xkb_keymap* map =
        ctx ? xkb_keymap_new_from_names(ctx, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    char* text = map ? xkb_keymap_get_as_string(map, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    if (!text)
        return nullptr;
    size_t size = strlen(text) + 1;
    int fd = memfd_create("wlclick-keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text, size) != ssize_t(size))
        return nullptr;
    free(text);
    xkb_keymap_unref(map);
    xkb_context_unref(ctx);
    wl_proxy* k = wlr::CreateVirtualKeyboard(g.keyboards, g.seat);
    wlr::KeyboardKeymap(k, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, uint32_t(size));
    close(fd);
    return k;
}

// The same commands through KWin's fake input: positions in the compositor's space (the
// first output at 0,0), keys as evdev codes.
int FakeInput(wl_display* d, org_kde_kwin_fake_input* f) {
    org_kde_kwin_fake_input_authenticate(f, "wlclick", "the tests' pointer and keyboard");
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        int x = 0, y = 0;
        if (line.rfind("key ", 0) == 0) {
            in.ignore(4);
            for (uint32_t code; in >> code;) {
                org_kde_kwin_fake_input_keyboard_key(f, code, WL_KEYBOARD_KEY_STATE_PRESSED);
                org_kde_kwin_fake_input_keyboard_key(f, code, WL_KEYBOARD_KEY_STATE_RELEASED);
            }
        } else if (!(in >> x >> y)) {
            fprintf(stderr, "wlclick: not X Y BUTTON...: %s\n", line.c_str());
            return 2;
        } else {
            org_kde_kwin_fake_input_pointer_motion_absolute(f, wl_fixed_from_int(x),
                                                            wl_fixed_from_int(y));
            for (std::string what; in >> what;) {
                bool left = what == "left" || what == "both";
                bool right = what == "right" || what == "both";
                for (uint32_t state : {1u, 0u}) {
                    if (left)
                        org_kde_kwin_fake_input_button(f, BTN_LEFT, state);
                    if (right)
                        org_kde_kwin_fake_input_button(f, BTN_RIGHT, state);
                }
            }
        }
        if (wl_display_roundtrip(d) < 0)
            return 1;
        printf("ok\n");
        fflush(stdout);
    }
    wl_display_disconnect(d);
    return 0;
}

} // namespace

int main() {
    wl_display* d = wl_display_connect(nullptr);
    if (!d) {
        fprintf(stderr, "wlclick: no Wayland display\n");
        return 1;
    }
    Globals g;
    wl_registry* reg = wl_display_get_registry(d);
    wl_registry_add_listener(reg, &RegistryListener, &g);
    wl_display_roundtrip(d);
    wl_display_roundtrip(d);
    if (g.fake && !g.manager)
        return FakeInput(d, g.fake);
    if (!g.manager || !g.keyboards || !g.seat || g.width <= 0) {
        fprintf(stderr, "wlclick: no virtual pointer, keyboard, seat or output, nor fake input\n");
        return 1;
    }
    // On the first output, whose size the coordinates are given in, however many there are.
    wl_proxy* p = wl_proxy_get_version(g.manager) >= 2
                      ? wlr::CreateVirtualPointerOnOutput(g.manager, g.seat, g.output)
                      : wlr::CreateVirtualPointer(g.manager, g.seat);
    wl_proxy* k = MakeKeyboard(g);
    if (!k) {
        fprintf(stderr, "wlclick: no keymap\n");
        return 1;
    }
    wl_display_roundtrip(d);
    uint32_t t = 1;
    auto press = [&](uint32_t button, uint32_t state) {
        wlr::PointerButton(p, t++, button, state);
        wlr::PointerFrame(p);
    };
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        int x = 0, y = 0;
        if (line.rfind("key ", 0) == 0) {
            in.ignore(4);
            for (uint32_t code; in >> code;) {
                wlr::KeyboardKey(k, t++, code, WL_KEYBOARD_KEY_STATE_PRESSED);
                wlr::KeyboardKey(k, t++, code, WL_KEYBOARD_KEY_STATE_RELEASED);
            }
        } else if (!(in >> x >> y)) {
            fprintf(stderr, "wlclick: not X Y BUTTON...: %s\n", line.c_str());
            return 2;
        } else {
            wlr::PointerMotionAbsolute(p, t++, uint32_t(x), uint32_t(y), uint32_t(g.width),
                                       uint32_t(g.height));
            wlr::PointerFrame(p);
            for (std::string what; in >> what;) {
                bool left = what == "left" || what == "both";
                bool right = what == "right" || what == "both";
                if (left)
                    press(BTN_LEFT, 1);
                if (right)
                    press(BTN_RIGHT, 1);
                if (left)
                    press(BTN_LEFT, 0);
                if (right)
                    press(BTN_RIGHT, 0);
            }
        }
        if (wl_display_roundtrip(d) < 0)
            return 1;
        printf("ok\n");
        fflush(stdout);
    }
    wl_display_disconnect(d);
    return 0;
}
