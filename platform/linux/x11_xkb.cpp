// SPDX-License-Identifier: MIT
#include "platform/linux/x11.h"

#include <cstring>

#include <X11/XKBlib.h>

namespace host {

namespace {

// XKB's IndicatorStateNotify as it comes on the wire (32 bytes): type, XKB event code,
// sequence, time, device, three pad bytes, then the state of all 32 indicators.
constexpr int IndicatorStateOffset = 12;

} // namespace

// Looks up each lock light by name, because its indicator number depends on the keymap. A light
// that is not found keeps mask 0; the result is true when at least one was found.
bool X11QueryIndicators(XDisplay* display, X11Indicators& out) {
    out = X11Indicators{};
    if (!display)
        return false;
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    // This also fills `out.eventBase`, the value X11IndicatorEvent needs to recognise XKB events.
    if (!XkbQueryExtension(display, &opcode, &out.eventBase, &error, &major, &minor))
        return false;
    const char* const names[3] = {"Caps Lock", "Num Lock", "Scroll Lock"};
    uint32_t* masks[3] = {&out.capsMask, &out.numMask, &out.scrollMask};
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        Atom name = XInternAtom(display, names[i], False);
        int index = -1;
        Bool on = False;
        // The range check keeps the shift below within 32 bits. Index 1 gives mask 2, and a lit
        // indicator puts the same bit into `state`.
        if (name != None && XkbGetNamedIndicator(display, name, &index, &on, nullptr, nullptr) &&
            index >= 0 && index < 32) {
            *masks[i] = 1u << index;
            any = true;
            if (on)
                out.state |= *masks[i];
        }
    }
    return any;
}

bool X11SelectIndicatorEvents(XDisplay* display) {
    // The first mask says which event selections to change, the second their new values, so other
    // XKB selections stay as they are.
    if (!display || !XkbSelectEvents(display, XkbUseCoreKbd, XkbIndicatorStateNotifyMask,
                                     XkbIndicatorStateNotifyMask))
        return false;
    XFlush(display);
    return true;
}

bool X11IndicatorEvent(const void* wireEvent, int eventBase, uint32_t& state) {
    if (!wireEvent || eventBase < 0)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(wireEvent);
    // The top bit of the type marks an event sent by another client and is masked off: 0xD5
    // becomes 0x55. XKB events share one type, so the second byte tells them apart.
    if ((bytes[0] & 0x7F) != eventBase || bytes[1] != XkbIndicatorStateNotify)
        return false;
    // Copied bytewise because the buffer need not be aligned for a 32-bit read.
    std::memcpy(&state, bytes + IndicatorStateOffset, sizeof state);
    return true;
}

} // namespace host
