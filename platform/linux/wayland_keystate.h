// SPDX-License-Identifier: MIT
// The lock keys as KWin tells them (org_kde_kwin_keystate), on a connection of its own: the
// one Wayland source of them for a program without the keyboard focus. KWin offers it only
// to programs whose desktop entry names it (X-KDE-Wayland-Interfaces).
#pragma once
#include <memory>

namespace host {

struct WaylandLockKeys {
    bool caps = false, num = false, scroll = false;
    bool operator==(const WaylandLockKeys&) const = default;
};

class WaylandKeyState {
  public:
    // nullptr when there is no Wayland display, it offers no key states, or it sent none.
    static std::unique_ptr<WaylandKeyState> Connect();
    ~WaylandKeyState();
    WaylandKeyState(const WaylandKeyState&) = delete;
    WaylandKeyState& operator=(const WaylandKeyState&) = delete;

    int Fd() const;
    // Reads what the compositor sent (when Fd is readable); false when the connection is lost.
    bool Dispatch();
    // As of the last change; a latched key counts as on.
    WaylandLockKeys Keys() const;

    struct State;

  private:
    explicit WaylandKeyState(std::unique_ptr<State> s);
    std::unique_ptr<State> s_;
};

} // namespace host
