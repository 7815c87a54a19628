// SPDX-License-Identifier: MIT
// The wlroots protocols the line speaks that no Debian package describes: the layer shell
// (a panel's surface), the virtual pointer and keyboard (the tests' hands) and the foreign
// toplevel list.
// Their interface tables are written in wayland_wlr.c from the protocols' documentation;
// the requests used are wrapped here as wayland-scanner would wrap them.
#pragma once
#include <stdint.h>
#include <wayland-client-core.h>

#ifdef __cplusplus
extern "C" {
#endif

struct wl_surface;
struct wl_output;
struct wl_seat;
struct xdg_popup;

extern const struct wl_interface zwlr_layer_shell_v1_interface;
extern const struct wl_interface zwlr_layer_surface_v1_interface;
extern const struct wl_interface zwlr_virtual_pointer_manager_v1_interface;
extern const struct wl_interface zwlr_virtual_pointer_v1_interface;
extern const struct wl_interface zwp_virtual_keyboard_manager_v1_interface;
extern const struct wl_interface zwp_virtual_keyboard_v1_interface;
extern const struct wl_interface zwlr_foreign_toplevel_manager_v1_interface;
extern const struct wl_interface zwlr_foreign_toplevel_handle_v1_interface;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
namespace wlr {

enum Layer : uint32_t { LayerBackground = 0, LayerBottom = 1, LayerTop = 2, LayerOverlay = 3 };
enum Anchor : uint32_t { AnchorTop = 1, AnchorBottom = 2, AnchorLeft = 4, AnchorRight = 8 };
enum Keyboard : uint32_t { KeyboardNone = 0, KeyboardExclusive = 1, KeyboardOnDemand = 2 };

inline wl_proxy* GetLayerSurface(wl_proxy* shell, wl_surface* surface, wl_output* output,
                                 uint32_t layer, const char* nameSpace) {
    return wl_proxy_marshal_flags(shell, 0, &zwlr_layer_surface_v1_interface,
                                  wl_proxy_get_version(shell), 0, nullptr, surface, output, layer,
                                  nameSpace);
}
inline void DestroyLayerShell(wl_proxy* shell) {
    if (wl_proxy_get_version(shell) >= 3)
        wl_proxy_marshal_flags(shell, 1, nullptr, wl_proxy_get_version(shell),
                               WL_MARSHAL_FLAG_DESTROY);
    else
        wl_proxy_destroy(shell);
}

// zwlr_layer_surface_v1 requests, by their numbers in the protocol.
inline void LayerSetSize(wl_proxy* s, uint32_t w, uint32_t h) {
    wl_proxy_marshal_flags(s, 0, nullptr, wl_proxy_get_version(s), 0, w, h);
}
inline void LayerSetAnchor(wl_proxy* s, uint32_t anchor) {
    wl_proxy_marshal_flags(s, 1, nullptr, wl_proxy_get_version(s), 0, anchor);
}
inline void LayerSetExclusiveZone(wl_proxy* s, int32_t zone) {
    wl_proxy_marshal_flags(s, 2, nullptr, wl_proxy_get_version(s), 0, zone);
}
inline void LayerSetKeyboard(wl_proxy* s, uint32_t mode) {
    wl_proxy_marshal_flags(s, 4, nullptr, wl_proxy_get_version(s), 0, mode);
}
inline void LayerGetPopup(wl_proxy* s, xdg_popup* popup) {
    wl_proxy_marshal_flags(s, 5, nullptr, wl_proxy_get_version(s), 0, popup);
}
inline void LayerAckConfigure(wl_proxy* s, uint32_t serial) {
    wl_proxy_marshal_flags(s, 6, nullptr, wl_proxy_get_version(s), 0, serial);
}
inline void LayerDestroy(wl_proxy* s) {
    wl_proxy_marshal_flags(s, 7, nullptr, wl_proxy_get_version(s), WL_MARSHAL_FLAG_DESTROY);
}

struct LayerSurfaceListener {
    void (*configure)(void* data, wl_proxy* s, uint32_t serial, uint32_t w, uint32_t h);
    void (*closed)(void* data, wl_proxy* s);
};

// zwlr_virtual_pointer_manager_v1 and zwlr_virtual_pointer_v1.
inline wl_proxy* CreateVirtualPointer(wl_proxy* manager, wl_seat* seat) {
    return wl_proxy_marshal_flags(manager, 0, &zwlr_virtual_pointer_v1_interface,
                                  wl_proxy_get_version(manager), 0, seat, nullptr);
}
// Version 2: the pointer's absolute motion spans that output instead of the whole layout.
inline wl_proxy* CreateVirtualPointerOnOutput(wl_proxy* manager, wl_seat* seat, wl_output* output) {
    return wl_proxy_marshal_flags(manager, 2, &zwlr_virtual_pointer_v1_interface,
                                  wl_proxy_get_version(manager), 0, seat, output, nullptr);
}
inline void PointerMotionAbsolute(wl_proxy* p, uint32_t time, uint32_t x, uint32_t y,
                                  uint32_t xExtent, uint32_t yExtent) {
    wl_proxy_marshal_flags(p, 1, nullptr, wl_proxy_get_version(p), 0, time, x, y, xExtent, yExtent);
}
inline void PointerButton(wl_proxy* p, uint32_t time, uint32_t button, uint32_t state) {
    wl_proxy_marshal_flags(p, 2, nullptr, wl_proxy_get_version(p), 0, time, button, state);
}
inline void PointerFrame(wl_proxy* p) {
    wl_proxy_marshal_flags(p, 4, nullptr, wl_proxy_get_version(p), 0);
}

// zwp_virtual_keyboard_manager_v1 and zwp_virtual_keyboard_v1.
inline wl_proxy* CreateVirtualKeyboard(wl_proxy* manager, wl_seat* seat) {
    return wl_proxy_marshal_flags(manager, 0, &zwp_virtual_keyboard_v1_interface,
                                  wl_proxy_get_version(manager), 0, seat, nullptr);
}
inline void KeyboardKeymap(wl_proxy* k, uint32_t format, int32_t fd, uint32_t size) {
    wl_proxy_marshal_flags(k, 0, nullptr, wl_proxy_get_version(k), 0, format, fd, size);
}
inline void KeyboardKey(wl_proxy* k, uint32_t time, uint32_t key, uint32_t state) {
    wl_proxy_marshal_flags(k, 1, nullptr, wl_proxy_get_version(k), 0, time, key, state);
}

} // namespace wlr
#endif
