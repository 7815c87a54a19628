// SPDX-License-Identifier: MIT
#include "platform/linux/wayland_toplevels.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include "plasma-window-management-client-protocol.h"
#include "platform/linux/wayland_roundtrip.h"
#include "platform/linux/wayland_wlr.h"

namespace host {

namespace {

// How long a question to the window list waits for the compositor (on the GUI thread).
constexpr int AnswerMs = 1000;

// zwlr_foreign_toplevel_handle_v1.state: the values of its array.
constexpr uint32_t StateMinimized = 1, StateActivated = 2;

struct Handle {
    wl_proxy* proxy = nullptr;
    bool plasma = false;      // an org_kde_plasma_window, else a wlr handle
    bool skipTaskbar = false; // KDE's: kept out of task lists (panels, the desktop)
    WaylandToplevel shown;    // as of its last "done"
    WaylandToplevel pending;  // what has come since
    bool done = false, closed = false;
};

} // namespace

struct WaylandToplevels::State {
    wl_display* display = nullptr;
    wl_proxy* manager = nullptr;                        // wlr's list
    org_kde_plasma_window_management* plasma = nullptr; // else KDE's
    wl_seat* seat = nullptr;
    std::vector<std::unique_ptr<Handle>> handles;
    uint64_t next = 1;
    bool finished = false;

    ~State() {
        for (auto& h : handles)
            if (h->proxy)
                wl_proxy_destroy(h->proxy);
        if (manager)
            wl_proxy_destroy(manager);
        if (plasma)
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(plasma));
        if (seat)
            wl_seat_destroy(seat);
        if (display)
            wl_display_disconnect(display);
    }
    Handle* Find(uint64_t id) {
        for (auto& h : handles)
            if (h->shown.id == id && h->done)
                return h.get();
        return nullptr;
    }
};

namespace {

using State = WaylandToplevels::State;

void Title(void* data, wl_proxy*, const char* title) {
    static_cast<Handle*>(data)->pending.title = title ? title : "";
}
void AppId(void* data, wl_proxy*, const char* id) {
    static_cast<Handle*>(data)->pending.appId = id ? id : "";
}
void OutputEnter(void*, wl_proxy*, wl_output*) {}
void OutputLeave(void*, wl_proxy*, wl_output*) {}
void StateOf(void* data, wl_proxy*, wl_array* states) {
    auto* h = static_cast<Handle*>(data);
    h->pending.minimized = h->pending.activated = false;
    const auto* v = static_cast<const uint32_t*>(states->data);
    for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
        h->pending.minimized = h->pending.minimized || v[i] == StateMinimized;
        h->pending.activated = h->pending.activated || v[i] == StateActivated;
    }
}
void Done(void* data, wl_proxy*) {
    auto* h = static_cast<Handle*>(data);
    h->shown = h->pending;
    h->done = true;
}
// A closed window: marked here, removed after the dispatch.
void Closed(void* data, wl_proxy*) {
    auto* h = static_cast<Handle*>(data);
    h->done = false;
    h->closed = true;
}
void Parent(void*, wl_proxy*, wl_proxy*) {}

struct HandleListener {
    void (*title)(void*, wl_proxy*, const char*);
    void (*appId)(void*, wl_proxy*, const char*);
    void (*outputEnter)(void*, wl_proxy*, wl_output*);
    void (*outputLeave)(void*, wl_proxy*, wl_output*);
    void (*state)(void*, wl_proxy*, wl_array*);
    void (*done)(void*, wl_proxy*);
    void (*closed)(void*, wl_proxy*);
    void (*parent)(void*, wl_proxy*, wl_proxy*);
};
const HandleListener TheHandleListener = {Title,   AppId, OutputEnter, OutputLeave,
                                          StateOf, Done,  Closed,      Parent};

void NewToplevel(void* data, wl_proxy*, wl_proxy* proxy) {
    auto* s = static_cast<State*>(data);
    auto h = std::make_unique<Handle>();
    h->proxy = proxy;
    h->pending.id = s->next++;
    wl_proxy_add_listener(
        proxy, reinterpret_cast<void (**)(void)>(const_cast<HandleListener*>(&TheHandleListener)),
        h.get());
    s->handles.push_back(std::move(h));
}
void Finished(void* data, wl_proxy*) {
    static_cast<State*>(data)->finished = true;
}
struct ManagerListener {
    void (*toplevel)(void*, wl_proxy*, wl_proxy*);
    void (*finished)(void*, wl_proxy*);
};
const ManagerListener TheManagerListener = {NewToplevel, Finished};

// KDE's window list (org_kde_plasma_window_management): each window an org_kde_plasma_window,
// complete at its initial_state and changed by each event after it (there is no "done").
constexpr uint32_t PlasmaActive = ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE,
                   PlasmaMinimized = ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MINIMIZED,
                   PlasmaSkipTaskbar = ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_SKIPTASKBAR;

void PlasmaChanged(Handle* h) {
    if (h->done)
        h->shown = h->pending;
}
void PlasmaTitle(void* data, org_kde_plasma_window*, const char* title) {
    auto* h = static_cast<Handle*>(data);
    h->pending.title = title ? title : "";
    PlasmaChanged(h);
}
void PlasmaAppId(void* data, org_kde_plasma_window*, const char* id) {
    auto* h = static_cast<Handle*>(data);
    h->pending.appId = id ? id : "";
    PlasmaChanged(h);
}
void PlasmaState(void* data, org_kde_plasma_window*, uint32_t flags) {
    auto* h = static_cast<Handle*>(data);
    h->pending.minimized = flags & PlasmaMinimized;
    h->pending.activated = flags & PlasmaActive;
    h->skipTaskbar = flags & PlasmaSkipTaskbar;
    PlasmaChanged(h);
}
void PlasmaPid(void* data, org_kde_plasma_window*, uint32_t pid) {
    auto* h = static_cast<Handle*>(data);
    h->pending.pid = pid;
    PlasmaChanged(h);
}
void PlasmaUnmapped(void* data, org_kde_plasma_window*) {
    auto* h = static_cast<Handle*>(data);
    h->done = false;
    h->closed = true;
}
void PlasmaInitial(void* data, org_kde_plasma_window*) {
    auto* h = static_cast<Handle*>(data);
    if (!h->closed) {
        h->done = true;
        h->shown = h->pending;
    }
}
void PlasmaInt(void*, org_kde_plasma_window*, int32_t) {}
void PlasmaString(void*, org_kde_plasma_window*, const char*) {}
void PlasmaNothing(void*, org_kde_plasma_window*) {}
void PlasmaParent(void*, org_kde_plasma_window*, org_kde_plasma_window*) {}
void PlasmaGeometry(void*, org_kde_plasma_window*, int32_t, int32_t, uint32_t, uint32_t) {}
void PlasmaMenu(void*, org_kde_plasma_window*, const char*, const char*) {}
const org_kde_plasma_window_listener ThePlasmaWindowListener = {
    PlasmaTitle,   PlasmaAppId,  PlasmaState,    PlasmaInt,     PlasmaString, PlasmaUnmapped,
    PlasmaInitial, PlasmaParent, PlasmaGeometry, PlasmaNothing, PlasmaPid,    PlasmaString,
    PlasmaString,  PlasmaMenu,   PlasmaString,   PlasmaString,  PlasmaString};

void AddPlasmaWindow(State* s, org_kde_plasma_window* w) {
    auto h = std::make_unique<Handle>();
    h->proxy = reinterpret_cast<wl_proxy*>(w);
    h->plasma = true;
    h->pending.id = s->next++;
    org_kde_plasma_window_add_listener(w, &ThePlasmaWindowListener, h.get());
    s->handles.push_back(std::move(h));
}
void PlasmaShowDesktop(void*, org_kde_plasma_window_management*, uint32_t) {}
// Before version 13 windows come by number alone; from it, by number and uuid (the number
// deprecated): each window is asked for once.
void PlasmaWindow(void* data, org_kde_plasma_window_management* m, uint32_t id) {
    if (org_kde_plasma_window_management_get_version(m) < 13)
        AddPlasmaWindow(static_cast<State*>(data),
                        org_kde_plasma_window_management_get_window(m, id));
}
void PlasmaWindowUuid(void* data, org_kde_plasma_window_management* m, uint32_t, const char* uuid) {
    AddPlasmaWindow(static_cast<State*>(data),
                    org_kde_plasma_window_management_get_window_by_uuid(m, uuid));
}
void PlasmaStacking(void*, org_kde_plasma_window_management*, wl_array*) {}
void PlasmaStackingUuid(void*, org_kde_plasma_window_management*, const char*) {}
const org_kde_plasma_window_management_listener ThePlasmaListener = {
    PlasmaShowDesktop, PlasmaWindow, PlasmaStacking, PlasmaStackingUuid, PlasmaWindowUuid};

void Global(void* data, wl_registry* r, uint32_t name, const char* iface, uint32_t version) {
    auto* s = static_cast<State*>(data);
    if (strcmp(iface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0 && !s->manager) {
        s->manager = static_cast<wl_proxy*>(wl_registry_bind(
            r, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, 3u)));
        wl_proxy_add_listener(
            s->manager,
            reinterpret_cast<void (**)(void)>(const_cast<ManagerListener*>(&TheManagerListener)),
            s);
    } else if (strcmp(iface, org_kde_plasma_window_management_interface.name) == 0 && !s->plasma) {
        s->plasma = static_cast<org_kde_plasma_window_management*>(wl_registry_bind(
            r, name, &org_kde_plasma_window_management_interface, std::min(version, 16u)));
        org_kde_plasma_window_management_add_listener(s->plasma, &ThePlasmaListener, s);
    } else if (strcmp(iface, wl_seat_interface.name) == 0 && !s->seat)
        s->seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener RegistryListener = {Global, GlobalRemove};

// Drops the windows that were closed, as the protocol asks: their handles destroyed.
void Prune(State& s) {
    for (size_t i = 0; i < s.handles.size();) {
        Handle& h = *s.handles[i];
        if (h.closed) {
            if (!h.plasma)
                wl_proxy_marshal_flags(h.proxy, 7, nullptr, wl_proxy_get_version(h.proxy),
                                       WL_MARSHAL_FLAG_DESTROY);
            else if (wl_proxy_get_version(h.proxy) >= 4)
                org_kde_plasma_window_destroy(reinterpret_cast<org_kde_plasma_window*>(h.proxy));
            else
                wl_proxy_destroy(h.proxy);
            s.handles.erase(s.handles.begin() + long(i));
        } else
            ++i;
    }
}

} // namespace

WaylandToplevels::WaylandToplevels(std::unique_ptr<State> s) : s_(std::move(s)) {}
WaylandToplevels::~WaylandToplevels() = default;

std::unique_ptr<WaylandToplevels> WaylandToplevels::Connect() {
    auto s = std::make_unique<State>();
    wl_registry* r = nullptr;
    s->display = WaylandConnect(&RegistryListener, s.get(), &r);
    if (!s->display)
        return nullptr;
    // wlr's list where there is one; KDE's only where it is absent (Plasma has no other).
    bool ok = WaylandRoundtrip(s->display, AnswerMs) && (s->manager || s->plasma) && s->seat;
    if (ok && s->manager && s->plasma) {
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(s->plasma));
        s->plasma = nullptr;
    }
    // The windows, then what each of them is (KDE's come in a second exchange).
    ok = ok && WaylandRoundtrip(s->display, AnswerMs) && WaylandRoundtrip(s->display, AnswerMs);
    wl_registry_destroy(r);
    if (!ok)
        return nullptr;
    return std::unique_ptr<WaylandToplevels>(new WaylandToplevels(std::move(s)));
}

int WaylandToplevels::Fd() const {
    return wl_display_get_fd(s_->display);
}

bool WaylandToplevels::Dispatch() {
    bool ok = wl_display_dispatch(s_->display) >= 0 && wl_display_flush(s_->display) >= 0;
    Prune(*s_);
    return ok && !s_->finished;
}

bool WaylandToplevels::Sync() {
    bool ok = WaylandRoundtrip(s_->display, AnswerMs);
    Prune(*s_);
    return ok && !s_->finished;
}

std::vector<WaylandToplevel> WaylandToplevels::List() const {
    std::vector<WaylandToplevel> out;
    for (const auto& h : s_->handles)
        if (h->done && !h->skipTaskbar)
            out.push_back(h->shown);
    return out;
}

bool WaylandToplevels::Activate(uint64_t id) {
    Handle* h = s_->Find(id);
    if (!h)
        return false;
    if (h->plasma)
        org_kde_plasma_window_set_state(reinterpret_cast<org_kde_plasma_window*>(h->proxy),
                                        PlasmaActive | PlasmaMinimized, PlasmaActive);
    else {
        if (h->shown.minimized)
            wl_proxy_marshal_flags(h->proxy, 3, nullptr, wl_proxy_get_version(h->proxy), 0);
        wl_proxy_marshal_flags(h->proxy, 4, nullptr, wl_proxy_get_version(h->proxy), 0, s_->seat);
    }
    return wl_display_flush(s_->display) >= 0;
}

bool WaylandToplevels::SetMinimized(uint64_t id, bool minimized) {
    Handle* h = s_->Find(id);
    if (!h)
        return false;
    if (h->plasma)
        org_kde_plasma_window_set_state(reinterpret_cast<org_kde_plasma_window*>(h->proxy),
                                        PlasmaMinimized, minimized ? PlasmaMinimized : 0);
    else
        wl_proxy_marshal_flags(h->proxy, minimized ? 2 : 3, nullptr, wl_proxy_get_version(h->proxy),
                               0);
    return wl_display_flush(s_->display) >= 0;
}

namespace {

// One exchange of sway's IPC (the i3 protocol: "i3-ipc", length, type, payload), each read
// bounded by a second. Empty when it failed.
std::string SwayExchange(int fd, uint32_t type, const std::string& payload) {
    std::string msg = "i3-ipc";
    uint32_t head[2] = {uint32_t(payload.size()), type};
    msg.append(reinterpret_cast<const char*>(head), sizeof head);
    msg += payload;
    if (send(fd, msg.data(), msg.size(), MSG_NOSIGNAL) != ssize_t(msg.size()))
        return "";
    auto readAll = [fd](char* to, size_t n) {
        for (size_t got = 0; got < n;) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 1000) != 1)
                return false;
            ssize_t r = read(fd, to + got, n - got);
            if (r <= 0)
                return false;
            got += size_t(r);
        }
        return true;
    };
    char reply[14];
    if (!readAll(reply, sizeof reply) || memcmp(reply, "i3-ipc", 6) != 0)
        return "";
    uint32_t length = 0;
    memcpy(&length, reply + 6, sizeof length);
    if (length > (64u << 20))
        return "";
    std::string body(length, '\0');
    return readAll(body.data(), length) ? body : "";
}

} // namespace

int SwayFocusPid(bool (*owns)(uint32_t pid, void* data), void* data) {
    const char* path = getenv("SWAYSOCK");
    sockaddr_un addr{};
    if (!path || !*path || strlen(path) >= sizeof addr.sun_path)
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    addr.sun_family = AF_UNIX;
    strcpy(addr.sun_path, path);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    constexpr uint32_t RunCommand = 0, GetTree = 4;
    std::string tree = SwayExchange(fd, GetTree, "");
    int result = tree.empty() ? -1 : 0;
    // Every window of the tree carries "pid": N; nothing else in it is named so.
    for (size_t at = tree.find("\"pid\":"); result == 0 && at != std::string::npos;
         at = tree.find("\"pid\":", at + 1)) {
        unsigned long pid = strtoul(tree.c_str() + at + 6, nullptr, 10);
        if (pid == 0 || pid > 0x7fffffff || !owns(uint32_t(pid), data))
            continue;
        std::string reply = SwayExchange(fd, RunCommand, "[pid=" + std::to_string(pid) + "] focus");
        result = reply.find("\"success\": true") != std::string::npos ? 1 : -1;
    }
    close(fd);
    return result;
}

} // namespace host
