// SPDX-License-Identifier: MIT
#include "platform/linux/wayland_keystate.h"

#include <cstring>
#include <wayland-client.h>

#include "keystate-client-protocol.h"
#include "platform/linux/wayland_roundtrip.h"

namespace host {

namespace {
constexpr int AnswerMs = 2000;
}

struct WaylandKeyState::State {
    wl_display* display = nullptr;
    org_kde_kwin_keystate* keystate = nullptr;
    WaylandLockKeys keys;
    bool heard = false;

    ~State() {
        if (keystate && org_kde_kwin_keystate_get_version(keystate) >= 4)
            org_kde_kwin_keystate_destroy(keystate);
        else if (keystate)
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(keystate));
        if (display)
            wl_display_disconnect(display);
    }
};

namespace {

using State = WaylandKeyState::State;

void Changed(void* data, org_kde_kwin_keystate*, uint32_t key, uint32_t state) {
    auto* s = static_cast<State*>(data);
    const bool on = state != ORG_KDE_KWIN_KEYSTATE_STATE_UNLOCKED;
    if (key == ORG_KDE_KWIN_KEYSTATE_KEY_CAPSLOCK)
        s->keys.caps = on;
    else if (key == ORG_KDE_KWIN_KEYSTATE_KEY_NUMLOCK)
        s->keys.num = on;
    else if (key == ORG_KDE_KWIN_KEYSTATE_KEY_SCROLLLOCK)
        s->keys.scroll = on;
    s->heard = true;
}
const org_kde_kwin_keystate_listener KeyStateListener = {Changed};

void Global(void* data, wl_registry* r, uint32_t name, const char* iface, uint32_t version) {
    auto* s = static_cast<State*>(data);
    if (strcmp(iface, org_kde_kwin_keystate_interface.name) == 0 && !s->keystate) {
        s->keystate = static_cast<org_kde_kwin_keystate*>(
            wl_registry_bind(r, name, &org_kde_kwin_keystate_interface, version < 4 ? version : 4));
        org_kde_kwin_keystate_add_listener(s->keystate, &KeyStateListener, s);
    }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener RegistryListener = {Global, GlobalRemove};

} // namespace

WaylandKeyState::WaylandKeyState(std::unique_ptr<State> s) : s_(std::move(s)) {}
WaylandKeyState::~WaylandKeyState() = default;

std::unique_ptr<WaylandKeyState> WaylandKeyState::Connect() {
    auto s = std::make_unique<State>();
    wl_registry* r = nullptr;
    s->display = WaylandConnect(&RegistryListener, s.get(), &r);
    if (!s->display)
        return nullptr;
    bool ok = WaylandRoundtrip(s->display, AnswerMs) && s->keystate;
    if (ok) {
        // The answer is every key's state, so that the first reading is whole.
        org_kde_kwin_keystate_fetchStates(s->keystate);
        ok = WaylandRoundtrip(s->display, AnswerMs) && s->heard;
    }
    wl_registry_destroy(r);
    if (!ok)
        return nullptr;
    return std::unique_ptr<WaylandKeyState>(new WaylandKeyState(std::move(s)));
}

int WaylandKeyState::Fd() const {
    return wl_display_get_fd(s_->display);
}

bool WaylandKeyState::Dispatch() {
    return wl_display_dispatch(s_->display) >= 0 && wl_display_flush(s_->display) >= 0;
}

WaylandLockKeys WaylandKeyState::Keys() const {
    return s_->keys;
}

} // namespace host
