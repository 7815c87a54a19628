// SPDX-License-Identifier: MIT
#include "platform/linux/wayland_panel.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/linux/wayland_roundtrip.h"
#include "platform/linux/wayland_wlr.h"
#include "xdg-shell-client-protocol.h"

namespace host {

namespace {

// How long the start waits for the compositor's answer.
constexpr int AnswerMs = 2000;

struct Buffer {
    wl_buffer* buffer = nullptr;
    uint8_t* data = nullptr;
    size_t size = 0;
    int width = 0, height = 0, stride = 0;
    bool busy = false;
    // Where it differs from the frame last shown (device pixels): what was damaged since it
    // was shown itself. Unknown (whole) until it has been shown once.
    std::vector<PanelRect> stale;
    bool whole = true;
};

void ReleaseBuffer(void* data, wl_buffer*) {
    static_cast<Buffer*>(data)->busy = false;
}
const wl_buffer_listener BufferListener = {ReleaseBuffer};

// Shared-memory buffers of one surface: the one last shown and the ones to paint into.
struct Buffers {
    std::vector<std::unique_ptr<Buffer>> all;
    Buffer* shown = nullptr;
    Buffer* painting = nullptr;
    int scale = 1;
    int presentedScale = 0; // the surface's, as last set (0: set it at the next frame)

    void Clear() {
        for (auto& b : all) {
            if (b->buffer)
                wl_buffer_destroy(b->buffer);
            if (b->data)
                munmap(b->data, b->size);
        }
        all.clear();
        shown = painting = nullptr;
        presentedScale = 0;
    }
    ~Buffers() { Clear(); }

    Buffer* Make(wl_shm* shm, int w, int h, uint32_t format = WL_SHM_FORMAT_XRGB8888) {
        auto b = std::make_unique<Buffer>();
        b->width = w;
        b->height = h;
        b->stride = w * 4;
        b->size = size_t(b->stride) * size_t(h);
        int fd = memfd_create("korvane-panel", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (fd < 0)
            return nullptr;
        if (ftruncate(fd, off_t(b->size)) != 0) {
            close(fd);
            return nullptr;
        }
        void* map = mmap(nullptr, b->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) {
            close(fd);
            return nullptr;
        }
        b->data = static_cast<uint8_t*>(map);
        wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(b->size));
        b->buffer = wl_shm_pool_create_buffer(pool, 0, w, h, b->stride, format);
        wl_shm_pool_destroy(pool);
        close(fd);
        wl_buffer_add_listener(b->buffer, &BufferListener, b.get());
        all.push_back(std::move(b));
        return all.back().get();
    }

    // Brings `b` to the frame last shown: only the parts painted since it was shown itself
    // (a few cells a second), the whole frame where that is not known or they are many.
    static void CatchUp(Buffer& b, const Buffer& from) {
        if (b.whole || b.stale.size() > 32) {
            memcpy(b.data, from.data, b.size);
        } else {
            for (const PanelRect& r : b.stale) {
                const int x0 = std::clamp(r.x, 0, b.width), x1 = std::clamp(r.x + r.w, 0, b.width);
                const int y0 = std::clamp(r.y, 0, b.height),
                          y1 = std::clamp(r.y + r.h, 0, b.height);
                for (int y = y0; y < y1 && x1 > x0; ++y)
                    memcpy(b.data + size_t(y) * size_t(b.stride) + size_t(x0) * 4,
                           from.data + size_t(y) * size_t(from.stride) + size_t(x0) * 4,
                           size_t(x1 - x0) * 4);
            }
        }
        b.stale.clear();
        b.whole = false;
    }

    // A free buffer of the size holding the frame last shown (a few are enough: the
    // compositor gives each back once it has the pixels).
    // w and h in surface pixels; the buffer has scale times as many each way.
    PanelPixels Next(wl_shm* shm, int w, int h, int scale) {
        this->scale = scale;
        w *= scale;
        h *= scale;
        if (!all.empty() && (all[0]->width != w || all[0]->height != h))
            Clear();
        Buffer* free = nullptr;
        for (auto& b : all)
            if (!b->busy) {
                free = b.get();
                break;
            }
        if (!free && all.size() < 4)
            free = Make(shm, w, h);
        painting = free;
        if (!free)
            return {};
        if (!shown)
            memset(free->data, 0, free->size);
        else if (shown != free)
            CatchUp(*free, *shown);
        return {free->data, w, h, free->stride, scale};
    }

    void Present(wl_surface* surface, const std::vector<PanelRect>& damage) {
        if (!painting)
            return;
        if (scale != presentedScale) {
            wl_surface_set_buffer_scale(surface, scale);
            presentedScale = scale;
        }
        wl_surface_attach(surface, painting->buffer, 0, 0);
        for (const PanelRect& r : damage) {
            const PanelRect d{r.x * scale, r.y * scale, r.w * scale, r.h * scale};
            wl_surface_damage_buffer(surface, d.x, d.y, d.w, d.h);
            for (auto& b : all)
                if (b.get() != painting && !b->whole)
                    b->stale.push_back(d);
        }
        wl_surface_commit(surface);
        painting->stale.clear();
        painting->whole = false;
        painting->busy = true;
        shown = painting;
        painting = nullptr;
    }
};

struct Popup {
    int id = 0, parent = 0;
    wl_surface* surface = nullptr;
    xdg_surface* xdg = nullptr;
    xdg_popup* popup = nullptr;
    int width = 0, height = 0;
    bool configured = false;
    Buffers buffers;
};

struct Output {
    uint32_t name = 0;
    wl_output* output = nullptr;
    int scale = 1;
};

} // namespace

struct WaylandPanel::State {
    WaylandPanel* self = nullptr;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    xdg_wm_base* wm = nullptr;
    wl_proxy* layerShell = nullptr;
    std::vector<Output> outputs;

    wl_surface* line = nullptr;
    wl_proxy* layer = nullptr;
    int lineOutput = -1; // asked for; -1: the compositor's choice
    int lineOn = -1;     // where the compositor put it (wl_surface.enter)
    bool lineBottom = false;
    int lineWidth = 0, lineHeight = 0, askedHeight = 0;
    Buffers lineBuffers;

    std::vector<std::unique_ptr<Popup>> popups;
    int nextPopup = 1;

    wl_surface* pointerSurface = nullptr; // the surface the pointer is on
    uint32_t lastSerial = 0;              // of the last button press or key
    int px = 0, py = 0;

    wl_cursor_theme* cursorTheme = nullptr;
    wl_surface* cursorSurface = nullptr;

    xkb_context* xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = nullptr;
    xkb_state* keys = nullptr;
    void DropKeymap() {
        if (keys)
            xkb_state_unref(keys);
        if (keymap)
            xkb_keymap_unref(keymap);
        keys = nullptr;
        keymap = nullptr;
    }

    ~State() {
        popups.clear();
        lineBuffers.Clear();
        linePointer.Clear();
        if (layer)
            wlr::LayerDestroy(layer);
        if (line)
            wl_surface_destroy(line);
        if (cursorSurface)
            wl_surface_destroy(cursorSurface);
        if (cursorTheme)
            wl_cursor_theme_destroy(cursorTheme);
        if (pointer)
            wl_pointer_destroy(pointer);
        if (keyboard)
            wl_keyboard_destroy(keyboard);
        if (display)
            wl_display_disconnect(display);
        DropKeymap();
        if (xkb)
            xkb_context_unref(xkb);
    }

    Popup* FindPopup(int id) {
        for (auto& p : popups)
            if (p->id == id)
                return p.get();
        return nullptr;
    }
    // 0 for the line, a pop-up's id, or -1 for a surface not ours.
    int SurfaceId(wl_surface* s) {
        if (s && s == line)
            return 0;
        for (auto& p : popups)
            if (p->surface == s)
                return p->id;
        return -1;
    }

    void DestroyPopup(Popup* p) {
        p->buffers.Clear();
        if (p->popup)
            xdg_popup_destroy(p->popup);
        if (p->xdg)
            xdg_surface_destroy(p->xdg);
        if (pointerSurface == p->surface)
            pointerSurface = nullptr;
        if (p->surface)
            wl_surface_destroy(p->surface);
        p->popup = nullptr;
        p->xdg = nullptr;
        p->surface = nullptr;
    }

    // The scale of the output the line is on: its surfaces' buffers are drawn at it.
    int Scale() const {
        return lineOn >= 0 && lineOn < int(outputs.size()) ? outputs[size_t(lineOn)].scale : 1;
    }
    int paintedScale = 1;
    void ScaleMayHaveChanged() {
        if (Scale() == paintedScale || lineWidth <= 0)
            return;
        paintedScale = Scale();
        if (self->events.lineConfigured)
            self->events.lineConfigured(lineWidth, lineHeight);
    }

    // The keys while a pop-up is open (on demand: the user's window gets them back when the
    // menu closes), else none: a click on the line leaves the focus where it was. Older
    // layer shells have no such mode; the pop-up's grab brings the keys there.
    void SetKeyboard(bool wanted) {
        if (layer && wl_proxy_get_version(layer) >= 4)
            wlr::LayerSetKeyboard(layer, wanted ? wlr::KeyboardOnDemand : wlr::KeyboardNone);
    }

    // The line's own pointer picture, when it has one (SetLinePointer).
    Buffers linePointer;
    int lineHotX = 0, lineHotY = 0;
    uint32_t enterSerial = 0;

    void SetCursor(uint32_t serial) {
        if (!pointer)
            return;
        enterSerial = serial;
        if (!cursorSurface)
            cursorSurface = wl_compositor_create_surface(compositor);
        if (pointerSurface && pointerSurface == line && linePointer.shown) {
            Buffer* b = linePointer.shown;
            wl_surface_set_buffer_scale(cursorSurface, 1);
            wl_surface_attach(cursorSurface, b->buffer, 0, 0);
            wl_surface_damage_buffer(cursorSurface, 0, 0, b->width, b->height);
            wl_surface_commit(cursorSurface);
            wl_pointer_set_cursor(pointer, serial, cursorSurface, lineHotX, lineHotY);
            return;
        }
        if (!cursorTheme) {
            const char* size = getenv("XCURSOR_SIZE");
            int px = size ? atoi(size) : 0;
            cursorTheme = wl_cursor_theme_load(getenv("XCURSOR_THEME"), px > 0 ? px : 24, shm);
        }
        wl_cursor* cursor =
            cursorTheme ? wl_cursor_theme_get_cursor(cursorTheme, "left_ptr") : nullptr;
        if (!cursor || cursor->image_count == 0)
            return;
        wl_cursor_image* image = cursor->images[0];
        wl_surface_attach(cursorSurface, wl_cursor_image_get_buffer(image), 0, 0);
        wl_surface_damage(cursorSurface, 0, 0, int32_t(image->width), int32_t(image->height));
        wl_surface_commit(cursorSurface);
        wl_pointer_set_cursor(pointer, serial, cursorSurface, int32_t(image->hotspot_x),
                              int32_t(image->hotspot_y));
    }
};

namespace {

using State = WaylandPanel::State;

// The pointer.
void PointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                  wl_fixed_t y) {
    auto* s = static_cast<State*>(data);
    s->pointerSurface = surface;
    s->px = wl_fixed_to_int(x);
    s->py = wl_fixed_to_int(y);
    s->SetCursor(serial);
    int id = s->SurfaceId(surface);
    if (id >= 0 && s->self->events.motion)
        s->self->events.motion(id, s->px, s->py);
}
void PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface* surface) {
    auto* s = static_cast<State*>(data);
    int id = s->SurfaceId(surface);
    s->pointerSurface = nullptr;
    if (id >= 0 && s->self->events.leave)
        s->self->events.leave(id);
}
void PointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    auto* s = static_cast<State*>(data);
    s->px = wl_fixed_to_int(x);
    s->py = wl_fixed_to_int(y);
    int id = s->SurfaceId(s->pointerSurface);
    if (id >= 0 && s->self->events.motion)
        s->self->events.motion(id, s->px, s->py);
}
void PointerButton(void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t button,
                   uint32_t state) {
    auto* s = static_cast<State*>(data);
    bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
    if (pressed)
        s->lastSerial = serial;
    int id = s->SurfaceId(s->pointerSurface);
    if (id >= 0 && s->self->events.button)
        s->self->events.button(id, button, pressed, s->px, s->py);
}
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener PointerListener = {
    PointerEnter, PointerLeave,      PointerMotion,   PointerButton,       PointerAxis,
    PointerFrame, PointerAxisSource, PointerAxisStop, PointerAxisDiscrete, nullptr};

// The keyboard: the keys' evdev codes for a menu's moves (arrows, Enter, Escape), and the
// character a key gives in the compositor's keymap for the items' mnemonics.
void KeyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto* s = static_cast<State*>(data);
    s->DropKeymap();
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && s->xkb) {
        void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            // The keymap is a string with its terminating zero; a shorter one is refused.
            s->keymap = xkb_keymap_new_from_buffer(
                s->xkb, static_cast<const char*>(map), strnlen(static_cast<const char*>(map), size),
                XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
            munmap(map, size);
        }
        if (s->keymap)
            s->keys = xkb_state_new(s->keymap);
    }
    close(fd);
}
void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void KeyboardKey(void* data, wl_keyboard*, uint32_t serial, uint32_t, uint32_t key,
                 uint32_t state) {
    auto* s = static_cast<State*>(data);
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED)
        return;
    s->lastSerial = serial;
    // evdev codes are the keymap's less 8.
    uint32_t text = s->keys ? xkb_state_key_get_utf32(s->keys, key + 8) : 0;
    if (s->self->events.key)
        s->self->events.key(key, text);
}
void KeyboardModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                       uint32_t locked, uint32_t group) {
    auto* s = static_cast<State*>(data);
    if (s->keys)
        xkb_state_update_mask(s->keys, depressed, latched, locked, 0, 0, group);
}
void KeyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener KeyboardListener = {KeyboardKeymap, KeyboardEnter,     KeyboardLeave,
                                               KeyboardKey,    KeyboardModifiers, KeyboardRepeat};

void SeatCapabilities(void* data, wl_seat* seat, uint32_t caps) {
    auto* s = static_cast<State*>(data);
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !s->pointer) {
        s->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(s->pointer, &PointerListener, s);
    } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && s->pointer) {
        wl_pointer_destroy(s->pointer);
        s->pointer = nullptr;
        s->pointerSurface = nullptr;
    }
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !s->keyboard) {
        s->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(s->keyboard, &KeyboardListener, s);
    } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && s->keyboard) {
        wl_keyboard_destroy(s->keyboard);
        s->keyboard = nullptr;
    }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener SeatListener = {SeatCapabilities, SeatName};

void WmPing(void*, xdg_wm_base* wm, uint32_t serial) {
    xdg_wm_base_pong(wm, serial);
}
const xdg_wm_base_listener WmListener = {WmPing};

void LayerConfigure(void* data, wl_proxy* layer, uint32_t serial, uint32_t w, uint32_t h) {
    auto* s = static_cast<State*>(data);
    wlr::LayerAckConfigure(layer, serial);
    s->lineWidth = int(w);
    s->lineHeight = int(h ? h : uint32_t(s->askedHeight));
    if (s->self->events.lineConfigured)
        s->self->events.lineConfigured(s->lineWidth, s->lineHeight);
}
void LayerClosed(void* data, wl_proxy*) {
    auto* s = static_cast<State*>(data);
    s->lineBuffers.Clear();
    if (s->layer)
        wlr::LayerDestroy(s->layer);
    s->layer = nullptr;
    if (s->line)
        wl_surface_destroy(s->line);
    s->line = nullptr;
    s->lineWidth = s->lineHeight = 0;
    if (s->self->events.lineClosed)
        s->self->events.lineClosed();
}
const wlr::LayerSurfaceListener LayerListener = {LayerConfigure, LayerClosed};

void LineEnter(void* data, wl_surface*, wl_output* output) {
    auto* s = static_cast<State*>(data);
    for (size_t i = 0; i < s->outputs.size(); ++i)
        if (s->outputs[i].output == output) {
            s->lineOn = int(i);
            s->ScaleMayHaveChanged();
        }
}
void LineLeave(void*, wl_surface*, wl_output*) {}
const wl_surface_listener LineListener = {LineEnter, LineLeave};

void PopupSurfaceConfigure(void* data, xdg_surface* xdg, uint32_t serial) {
    auto* ref = static_cast<Popup*>(data);
    xdg_surface_ack_configure(xdg, serial);
    ref->configured = true;
}
const xdg_surface_listener PopupSurfaceListener = {PopupSurfaceConfigure};

void PopupConfigure(void* data, xdg_popup*, int32_t, int32_t, int32_t w, int32_t h) {
    auto* p = static_cast<Popup*>(data);
    if (w > 0 && h > 0) {
        p->width = w;
        p->height = h;
    }
}
void PopupDone(void* data, xdg_popup*) {
    auto* p = static_cast<Popup*>(data);
    p->configured = false;
    p->width = -1; // marks it done; the panel reports it after the dispatch
}
void PopupRepositioned(void*, xdg_popup*, uint32_t) {}
const xdg_popup_listener PopupListener = {PopupConfigure, PopupDone, PopupRepositioned};

void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t) {}
void OutputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void OutputDone(void*, wl_output*) {}
void OutputScale(void* data, wl_output* output, int32_t factor) {
    auto* s = static_cast<State*>(data);
    for (size_t i = 0; i < s->outputs.size(); ++i)
        if (s->outputs[i].output == output) {
            s->outputs[i].scale = factor > 0 ? factor : 1;
            if (s->lineOn == int(i))
                s->ScaleMayHaveChanged();
        }
}
// Bound at version 2 at most: name and description do not come.
const wl_output_listener OutputListener = {OutputGeometry, OutputMode, OutputDone,
                                           OutputScale,    nullptr,    nullptr};

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version) {
    auto* s = static_cast<State*>(data);
    auto bind = [&](const wl_interface* iface, uint32_t most) {
        return wl_registry_bind(registry, name, iface, std::min(version, most));
    };
    if (strcmp(interface, wl_compositor_interface.name) == 0)
        s->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    else if (strcmp(interface, wl_shm_interface.name) == 0)
        s->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    else if (strcmp(interface, wl_seat_interface.name) == 0 && !s->seat) {
        s->seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
        wl_seat_add_listener(s->seat, &SeatListener, s);
    } else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
        s->wm = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 2));
        xdg_wm_base_add_listener(s->wm, &WmListener, s);
    } else if (strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
        s->layerShell = static_cast<wl_proxy*>(bind(&zwlr_layer_shell_v1_interface, 4));
    else if (strcmp(interface, wl_output_interface.name) == 0) {
        auto* o = static_cast<wl_output*>(bind(&wl_output_interface, 2));
        wl_output_add_listener(o, &OutputListener, s);
        s->outputs.push_back({name, o});
    }
}
void GlobalRemove(void* data, wl_registry*, uint32_t name) {
    auto* s = static_cast<State*>(data);
    for (size_t i = 0; i < s->outputs.size(); ++i)
        if (s->outputs[i].name == name) {
            // The line on it is closed by the compositor; keep the numbers of the others.
            for (int* at : {&s->lineOutput, &s->lineOn}) {
                if (*at == int(i))
                    *at = -1;
                else if (*at > int(i))
                    --*at;
            }
            s->outputs.erase(s->outputs.begin() + long(i));
            break;
        }
}
const wl_registry_listener RegistryListener = {Global, GlobalRemove};

} // namespace

WaylandPanel::WaylandPanel(std::unique_ptr<State> s) : s_(std::move(s)) {
    s_->self = this;
}
WaylandPanel::~WaylandPanel() = default;

std::unique_ptr<WaylandPanel> WaylandPanel::Connect(std::string* why) {
    auto s = std::make_unique<State>();
    s->display = WaylandConnect(&RegistryListener, s.get(), &s->registry);
    if (!s->display) {
        *why = errno == ENOENT
                   ? std::string("no Wayland display")
                   : std::string("cannot connect to the Wayland display: ") + strerror(errno);
        return nullptr;
    }
    // The globals, then what binding the seat sends (its pointer and keyboard).
    if (!WaylandRoundtrip(s->display, AnswerMs) || !WaylandRoundtrip(s->display, AnswerMs)) {
        *why = "the Wayland display did not answer";
        return nullptr;
    }
    if (!s->layerShell) {
        *why = "the compositor offers no layer shell";
        return nullptr;
    }
    if (!s->compositor || !s->shm || !s->wm) {
        *why = "the compositor lacks a surface, shared memory or xdg-shell";
        return nullptr;
    }
    return std::unique_ptr<WaylandPanel>(new WaylandPanel(std::move(s)));
}

int WaylandPanel::Fd() const {
    return wl_display_get_fd(s_->display);
}

bool WaylandPanel::Dispatch() {
    if (wl_display_dispatch(s_->display) < 0)
        return false;
    // Pop-ups the compositor dismissed, said after the dispatch so that the listener may
    // close them.
    std::vector<int> done;
    std::vector<int> configured;
    for (auto& p : s_->popups) {
        if (p->width < 0)
            done.push_back(p->id);
        else if (p->configured && p->buffers.shown == nullptr)
            configured.push_back(p->id);
    }
    for (int id : configured)
        if (events.popupConfigured)
            events.popupConfigured(id);
    for (int id : done)
        if (events.popupDone)
            events.popupDone(id);
    return Flush();
}

bool WaylandPanel::Flush() {
    // A full socket (the compositor reads later) keeps the rest for the next flush, after
    // the next event or paint: nothing waits for the compositor here.
    return wl_display_flush(s_->display) >= 0 || errno == EAGAIN;
}

int WaylandPanel::Outputs() const {
    return int(s_->outputs.size());
}
int WaylandPanel::LineOutput() const {
    return s_->lineOn >= 0 ? s_->lineOn : s_->lineOutput;
}
bool WaylandPanel::LineBottom() const {
    return s_->lineBottom;
}
int WaylandPanel::LineWidth() const {
    return s_->lineWidth;
}
int WaylandPanel::LineHeight() const {
    return s_->lineHeight;
}

void WaylandPanel::ShowLine(int output, bool bottom, int height) {
    State& s = *s_;
    if (output >= int(s.outputs.size()))
        output = -1;
    if (s.layer && output != s.lineOutput) {
        for (auto& p : s.popups)
            s.DestroyPopup(p.get());
        s.popups.clear();
        s.lineBuffers.Clear();
        wlr::LayerDestroy(s.layer);
        wl_surface_destroy(s.line);
        s.layer = nullptr;
        s.line = nullptr;
    }
    if (!s.layer) {
        s.line = wl_compositor_create_surface(s.compositor);
        wl_surface_add_listener(s.line, &LineListener, &s);
        s.lineOn = -1;
        wl_output* out = output >= 0 ? s.outputs[size_t(output)].output : nullptr;
        s.layer = wlr::GetLayerSurface(s.layerShell, s.line, out, wlr::LayerTop, "korvane");
        wl_proxy_add_listener(s.layer,
                              reinterpret_cast<void (**)(void)>(
                                  const_cast<wlr::LayerSurfaceListener*>(&LayerListener)),
                              &s);
        s.lineWidth = s.lineHeight = 0;
    }
    s.lineOutput = output;
    s.lineBottom = bottom;
    s.askedHeight = height;
    wlr::LayerSetSize(s.layer, 0, uint32_t(height));
    wlr::LayerSetAnchor(s.layer, (bottom ? wlr::AnchorBottom : wlr::AnchorTop) | wlr::AnchorLeft |
                                     wlr::AnchorRight);
    wlr::LayerSetExclusiveZone(s.layer, height);
    s.SetKeyboard(!s.popups.empty());
    wl_surface_commit(s.line);
    Flush();
}

PanelPixels WaylandPanel::LinePixels() {
    if (!s_->layer || s_->lineWidth <= 0 || s_->lineHeight <= 0)
        return {};
    s_->paintedScale = s_->Scale();
    return s_->lineBuffers.Next(s_->shm, s_->lineWidth, s_->lineHeight, s_->paintedScale);
}

void WaylandPanel::SetLinePointer(const uint32_t* argb, int width, int height, int hotX, int hotY) {
    State& s = *s_;
    s.linePointer.Clear();
    if (argb && width > 0 && height > 0 && width <= 256 && height <= 256) {
        // The cursor surface shows it as it is: XRGB would lose the transparency.
        if (Buffer* b = s.linePointer.Make(s.shm, width, height, WL_SHM_FORMAT_ARGB8888)) {
            memcpy(b->data, argb, b->size);
            s.linePointer.shown = b;
            s.lineHotX = hotX;
            s.lineHotY = hotY;
        }
    }
    if (s.pointerSurface == s.line && s.line)
        s.SetCursor(s.enterSerial);
    Flush();
}

void WaylandPanel::PresentLine(const std::vector<PanelRect>& damage) {
    if (!s_->line)
        return;
    s_->lineBuffers.Present(s_->line, damage);
    Flush();
}

int WaylandPanel::OpenPopup(int parent, PanelRect anchor, int width, int height) {
    State& s = *s_;
    Popup* parentPopup = parent ? s.FindPopup(parent) : nullptr;
    if ((parent && !parentPopup) || (!parent && !s.layer) || width <= 0 || height <= 0)
        return 0;
    auto p = std::make_unique<Popup>();
    p->id = s.nextPopup++;
    p->parent = parent;
    p->width = width;
    p->height = height;
    p->surface = wl_compositor_create_surface(s.compositor);
    p->xdg = xdg_wm_base_get_xdg_surface(s.wm, p->surface);
    xdg_surface_add_listener(p->xdg, &PopupSurfaceListener, p.get());
    xdg_positioner* pos = xdg_wm_base_create_positioner(s.wm);
    xdg_positioner_set_size(pos, width, height);
    xdg_positioner_set_anchor_rect(pos, anchor.x, anchor.y, std::max(anchor.w, 1),
                                   std::max(anchor.h, 1));
    if (parentPopup) {
        // A submenu: beside its item, flipped to the other side where there is no room.
        xdg_positioner_set_anchor(pos, XDG_POSITIONER_ANCHOR_TOP_RIGHT);
        xdg_positioner_set_gravity(pos, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
        xdg_positioner_set_constraint_adjustment(pos,
                                                 XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_X |
                                                     XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
    } else {
        // At the click, below and right of it; above it where the line is at the bottom.
        xdg_positioner_set_anchor(pos, XDG_POSITIONER_ANCHOR_BOTTOM_RIGHT);
        xdg_positioner_set_gravity(pos, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
        xdg_positioner_set_constraint_adjustment(pos,
                                                 XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                                                     XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y |
                                                     XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
    }
    p->popup = xdg_surface_get_popup(p->xdg, parentPopup ? parentPopup->xdg : nullptr, pos);
    xdg_positioner_destroy(pos);
    xdg_popup_add_listener(p->popup, &PopupListener, p.get());
    if (!parentPopup) {
        wlr::LayerGetPopup(s.layer, p->popup);
        s.SetKeyboard(true);
        wl_surface_commit(s.line);
    }
    if (s.seat && s.lastSerial)
        xdg_popup_grab(p->popup, s.seat, s.lastSerial);
    wl_surface_commit(p->surface);
    int id = p->id;
    s.popups.push_back(std::move(p));
    Flush();
    return id;
}

bool WaylandPanel::PopupConfigured(int popup) const {
    Popup* p = s_->FindPopup(popup);
    return p && p->configured;
}

PanelPixels WaylandPanel::PopupPixels(int popup) {
    Popup* p = s_->FindPopup(popup);
    if (!p || !p->configured || p->width <= 0)
        return {};
    return p->buffers.Next(s_->shm, p->width, p->height, s_->Scale());
}

void WaylandPanel::PresentPopup(int popup, const std::vector<PanelRect>& damage) {
    Popup* p = s_->FindPopup(popup);
    if (!p || !p->surface)
        return;
    p->buffers.Present(p->surface, damage);
    Flush();
}

void WaylandPanel::ClosePopup(int popup) {
    State& s = *s_;
    // Its pop-ups first, the newest first, as the protocol wants them destroyed.
    for (size_t i = s.popups.size(); i-- > 0;) {
        if (s.popups[i]->parent == popup && s.popups[i]->id != popup) {
            ClosePopup(s.popups[i]->id);
            i = std::min(i, s.popups.size());
        }
    }
    for (size_t i = 0; i < s.popups.size(); ++i)
        if (s.popups[i]->id == popup) {
            s.DestroyPopup(s.popups[i].get());
            s.popups.erase(s.popups.begin() + long(i));
            break;
        }
    if (s.popups.empty() && s.line) {
        s.SetKeyboard(false);
        wl_surface_commit(s.line);
    }
    Flush();
}

} // namespace host
