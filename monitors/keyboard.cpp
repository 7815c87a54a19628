// SPDX-License-Identifier: MIT
#include "monitors/keyboard.h"

#include "core/appstate.h"
#include "platform/devices.h"
#include "platform/keyboard.h"

namespace {

// Three characters while the monitor is on; "???" while KBD$ cannot be read.
void ReadKeyboard(const MonitorContext& context, Reading& out) {
    if (!context.on[0])
        return;
    // No source at the start (natively on Wayland, no keyboard LEDs readable): the field
    // says the keys are unknown, and follows a keyboard whose LEDs appear later.
    out.figures.clear();
    if (AppState.KeyboardHandle == 0) {
        HDEVICE h = 0;
        if (DosOpenDevice("KBD$", &h) != NO_ERROR) {
            CopyText(out.text, SlotSize, "???");
            return;
        }
        AppState.KeyboardHandle = h;
    }
    uint16_t data[2] = {0, 0};
    uint32_t dataLen = sizeof data;
    APIRET rc = DosDevIOCtl(AppState.KeyboardHandle, IOCTL_KEYBOARD, KBD_GETSHIFTSTATE, nullptr, 0,
                            nullptr, data, sizeof data, &dataLen);
    char* text = out.text;
    if (rc != 0) {
        // Unknown is not "all off": say so rather than show three underscores.
        CopyText(text, SlotSize, "???");
        return;
    }
    const uint16_t state = data[0];
    out.figures = {
        {.kind = FigureKind::LockKey, .value = (state & KBDSTF_CAPSLOCK_ON) != 0, .name = "caps"},
        {.kind = FigureKind::LockKey, .value = (state & KBDSTF_NUMLOCK_ON) != 0, .name = "num"},
        {.kind = FigureKind::LockKey,
         .value = (state & KBDSTF_SCROLLLOCK_ON) != 0,
         .name = "scroll"},
    };
    text[0] = state & KBDSTF_CAPSLOCK_ON ? '\x8C' : '_';
    text[1] = state & KBDSTF_NUMLOCK_ON ? '#' : '_';
    text[2] = state & KBDSTF_SCROLLLOCK_ON ? '\x12' : '_';
    text[3] = 0;
}

} // namespace

Monitor monitors::Keyboard{
    .key = "keyboard",
    .switches = {{MonKeyboard, "Keyboard Status", true}},
    .logWidth = 3,
    .refresh = MonitorRefresh::Second,
    .read = ReadKeyboard,
    .figures = true,
};
