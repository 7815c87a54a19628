// SPDX-License-Identifier: MIT
// A panel on a Wayland compositor that offers the layer shell, on a connection of its own:
// one layer surface across an output (the line) and the pop-ups of it (xdg_popup), each
// painted by the caller into shared-memory buffers. Input on them comes back as events.
// Nothing here blocks: the caller reads the connection when its descriptor is readable.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

struct PanelRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// A buffer to paint into: 32-bit pixels (0xAARRGGBB in the machine's order), `stride` bytes a
// row, `scale` device pixels to a surface pixel (the output's scale: width and height are
// device pixels).
struct PanelPixels {
    uint8_t* data = nullptr;
    int width = 0, height = 0, stride = 0, scale = 1;
};

// What happens on the surfaces. `surface` is 0 for the line, else a pop-up's id.
struct PanelEvents {
    // The line's size (surface pixels) or its output's scale is new: paint it whole.
    std::function<void(int width, int height)> lineConfigured;
    std::function<void(int surface, int x, int y)> motion;
    // button: the evdev code (BTN_LEFT, BTN_RIGHT, ...).
    std::function<void(int surface, uint32_t button, bool pressed, int x, int y)> button;
    std::function<void(int surface)> leave;
    // key: the evdev code, pressed on the surface with the keyboard; text: the character it
    // gives in the compositor's keymap, 0 for none.
    std::function<void(uint32_t key, uint32_t text)> key;
    // A pop-up has its place: paint it whole now.
    std::function<void(int surface)> popupConfigured;
    // The compositor closed a pop-up (a click elsewhere).
    std::function<void(int surface)> popupDone;
    // The compositor took the line away (its output went); it can be made again.
    std::function<void()> lineClosed;
};

class WaylandPanel {
  public:
    // The connection to $WAYLAND_DISPLAY, or nullptr (with the reason) when there is none or
    // the compositor offers no layer shell.
    static std::unique_ptr<WaylandPanel> Connect(std::string* why);
    ~WaylandPanel();
    WaylandPanel(const WaylandPanel&) = delete;
    WaylandPanel& operator=(const WaylandPanel&) = delete;

    int Fd() const;
    // Reads and handles what the compositor sent; false when the connection is lost.
    bool Dispatch();
    // Sends what was asked; false when the connection is lost.
    bool Flush();

    PanelEvents events;

    // The line: anchored to both sides of output number `output` (of Outputs(); -1: the
    // compositor's choice) and to its top or bottom, `height` high, its exclusive zone as high.
    void ShowLine(int output, bool bottom, int height);
    int Outputs() const;
    // The output the line is on (as the compositor said), else the one asked for, else -1.
    int LineOutput() const;
    bool LineBottom() const;
    // The configured size; 0 until the compositor has said it.
    int LineWidth() const;
    int LineHeight() const;
    // A buffer for the line's next frame holding its last one, or null pixels when both are
    // still on the screen (the caller paints at the next release).
    PanelPixels LinePixels();
    // The pointer over the line: premultiplied ARGB pixels (at most 256 x 256) with their hot
    // spot; null: the Xcursor theme's arrow, as over the pop-ups.
    void SetLinePointer(const uint32_t* argb, int width, int height, int hotX, int hotY);
    // Shows the buffer LinePixels gave, with the changed rectangles (surface pixels).
    void PresentLine(const std::vector<PanelRect>& damage);

    // A pop-up of the line (parent 0) or of another pop-up, placed by the compositor near
    // `anchor` (parent's coordinates), `width` x `height`, taking the pointer and keyboard
    // with the last click's serial. Returns its id (> 0), or 0.
    int OpenPopup(int parent, PanelRect anchor, int width, int height);
    PanelPixels PopupPixels(int popup);
    void PresentPopup(int popup, const std::vector<PanelRect>& damage);
    // Closes the pop-up and the pop-ups of it.
    void ClosePopup(int popup);
    bool PopupConfigured(int popup) const;

    struct State;

  private:
    explicit WaylandPanel(std::unique_ptr<State> s);
    std::unique_ptr<State> s_;
};

} // namespace host
