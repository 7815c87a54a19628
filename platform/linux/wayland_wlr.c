// SPDX-License-Identifier: MIT
// Interface tables of the wlroots protocols (see wayland_wlr.h), from their documentation:
// each message's name, its signature (argument types, '?' before a nullable one, a leading
// digit for the version that added it) and the interface of each object argument.
#include "platform/linux/wayland_wlr.h"

#include <stddef.h>
#include <wayland-client-protocol.h>

extern const struct wl_interface xdg_popup_interface;

static const struct wl_interface* layer_shell_types[] = {
    &zwlr_layer_surface_v1_interface, &wl_surface_interface, &wl_output_interface, NULL, NULL};
static const struct wl_message layer_shell_requests[] = {
    {"get_layer_surface", "no?ous", layer_shell_types},
    {"destroy", "3", NULL},
};
const struct wl_interface zwlr_layer_shell_v1_interface = {"zwlr_layer_shell_v1", 4, 2,
                                                           layer_shell_requests,  0, NULL};

static const struct wl_interface* none[] = {NULL, NULL, NULL, NULL, NULL};
static const struct wl_interface* popup_types[] = {&xdg_popup_interface};
static const struct wl_message layer_surface_requests[] = {
    {"set_size", "uu", none},
    {"set_anchor", "u", none},
    {"set_exclusive_zone", "i", none},
    {"set_margin", "iiii", none},
    {"set_keyboard_interactivity", "u", none},
    {"get_popup", "o", popup_types},
    {"ack_configure", "u", none},
    {"destroy", "", none},
    {"set_layer", "2u", none},
};
static const struct wl_message layer_surface_events[] = {
    {"configure", "uuu", none},
    {"closed", "", none},
};
const struct wl_interface zwlr_layer_surface_v1_interface = {
    "zwlr_layer_surface_v1", 4, 9, layer_surface_requests, 2, layer_surface_events};

static const struct wl_interface* vp_create_types[] = {&wl_seat_interface,
                                                       &zwlr_virtual_pointer_v1_interface};
static const struct wl_interface* vp_create_output_types[] = {
    &wl_seat_interface, &wl_output_interface, &zwlr_virtual_pointer_v1_interface};
static const struct wl_message vp_manager_requests[] = {
    {"create_virtual_pointer", "?on", vp_create_types},
    {"destroy", "", none},
    {"create_virtual_pointer_with_output", "2?o?on", vp_create_output_types},
};
const struct wl_interface zwlr_virtual_pointer_manager_v1_interface = {
    "zwlr_virtual_pointer_manager_v1", 2, 3, vp_manager_requests, 0, NULL};

static const struct wl_message vp_requests[] = {
    {"motion", "uff", none},   {"motion_absolute", "uuuuu", none},
    {"button", "uuu", none},   {"axis", "uuf", none},
    {"frame", "", none},       {"axis_source", "u", none},
    {"axis_stop", "uu", none}, {"axis_discrete", "uufi", none},
    {"destroy", "", none},
};
const struct wl_interface zwlr_virtual_pointer_v1_interface = {
    "zwlr_virtual_pointer_v1", 2, 9, vp_requests, 0, NULL};

static const struct wl_interface* vk_create_types[] = {&wl_seat_interface,
                                                       &zwp_virtual_keyboard_v1_interface};
static const struct wl_message vk_manager_requests[] = {
    {"create_virtual_keyboard", "on", vk_create_types},
};
const struct wl_interface zwp_virtual_keyboard_manager_v1_interface = {
    "zwp_virtual_keyboard_manager_v1", 1, 1, vk_manager_requests, 0, NULL};

static const struct wl_message vk_requests[] = {
    {"keymap", "uhu", none},
    {"key", "uuu", none},
    {"modifiers", "uuuu", none},
    {"destroy", "", none},
};
const struct wl_interface zwp_virtual_keyboard_v1_interface = {
    "zwp_virtual_keyboard_v1", 1, 4, vk_requests, 0, NULL};

static const struct wl_interface* toplevel_new_types[] = {
    &zwlr_foreign_toplevel_handle_v1_interface};
static const struct wl_message toplevel_manager_requests[] = {
    {"stop", "", none},
};
static const struct wl_message toplevel_manager_events[] = {
    {"toplevel", "n", toplevel_new_types},
    {"finished", "", none},
};
const struct wl_interface zwlr_foreign_toplevel_manager_v1_interface = {
    "zwlr_foreign_toplevel_manager_v1", 3, 1,
    toplevel_manager_requests,          2, toplevel_manager_events};

static const struct wl_interface* seat_types[] = {&wl_seat_interface};
static const struct wl_interface* rectangle_types[] = {&wl_surface_interface, NULL, NULL, NULL,
                                                       NULL};
static const struct wl_interface* output_types[] = {&wl_output_interface};
static const struct wl_interface* parent_types[] = {&zwlr_foreign_toplevel_handle_v1_interface};
static const struct wl_message toplevel_requests[] = {
    {"set_maximized", "", none},
    {"unset_maximized", "", none},
    {"set_minimized", "", none},
    {"unset_minimized", "", none},
    {"activate", "o", seat_types},
    {"close", "", none},
    {"set_rectangle", "oiiii", rectangle_types},
    {"destroy", "", none},
    {"set_fullscreen", "2?o", output_types},
    {"unset_fullscreen", "2", none},
};
static const struct wl_message toplevel_events[] = {
    {"title", "s", none},
    {"app_id", "s", none},
    {"output_enter", "o", output_types},
    {"output_leave", "o", output_types},
    {"state", "a", none},
    {"done", "", none},
    {"closed", "", none},
    {"parent", "3?o", parent_types},
};
const struct wl_interface zwlr_foreign_toplevel_handle_v1_interface = {
    "zwlr_foreign_toplevel_handle_v1", 3, 10, toplevel_requests, 8, toplevel_events};
