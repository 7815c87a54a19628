// SPDX-License-Identifier: MIT
// The compositor's list of top-level windows, on a connection of its own: titles, app ids,
// minimised or not; activating and minimising one. wlroots' list
// (zwlr_foreign_toplevel_manager_v1) carries no process id, sway's IPC does (SwayFocusPid);
// KDE's (org_kde_plasma_window_management, asked where wlroots' is absent) carries it, and
// KWin offers it only to programs whose desktop entry names it (X-KDE-Wayland-Interfaces).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

struct WaylandToplevel {
    uint64_t id = 0; // ours, unique for the connection's life
    std::string title, appId;
    uint32_t pid = 0; // 0: not known (wlroots' list)
    bool minimized = false, activated = false;
};

class WaylandToplevels {
  public:
    // nullptr when there is no Wayland display or it offers no such list.
    static std::unique_ptr<WaylandToplevels> Connect();
    ~WaylandToplevels();
    WaylandToplevels(const WaylandToplevels&) = delete;
    WaylandToplevels& operator=(const WaylandToplevels&) = delete;

    int Fd() const;
    // Reads what the compositor sent (when Fd is readable); false when the connection is lost.
    bool Dispatch();
    // Asks the compositor and waits for its answer, so that the list is as it is now.
    bool Sync();
    // The windows whose description is complete, in the order they appeared.
    std::vector<WaylandToplevel> List() const;
    // Unminimises the window where it is minimised and activates it. False when it has gone.
    bool Activate(uint64_t id);
    bool SetMinimized(uint64_t id, bool minimized);

    struct State;

  private:
    explicit WaylandToplevels(std::unique_ptr<State> s);
    std::unique_ptr<State> s_;
};

// Through sway's IPC ($SWAYSOCK): focuses the first window of a process for which `owns`
// says yes. 1 when one was focused, 0 when none of sway's windows is the process's, -1 when
// sway's IPC is not there or did not answer.
int SwayFocusPid(bool (*owns)(uint32_t pid, void* data), void* data);

} // namespace host
