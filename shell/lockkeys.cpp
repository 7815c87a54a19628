// SPDX-License-Identifier: MIT
#include "shell/lockkeys.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <atomic>
#include <cstdint>
#include <cstring>

#include <X11/XKBlib.h>

#include "platform/keyboard.h"
#include "pm/x11desktop.h"

namespace {

// The indicators of the three lock keys, by the names the server gives them.
const char* const IndicatorNames[3] = {"Caps Lock", "Num Lock", "Scroll Lock"};
const uint16_t ShiftBits[3] = {KBDSTF_CAPSLOCK_ON, KBDSTF_NUMLOCK_ON, KBDSTF_SCROLLLOCK_ON};

unsigned gIndicatorMask[3] = {}; // the bit of each lock key in the indicator state
int gXkbEventBase = -1;
std::atomic<bool> gWatching{false};
std::atomic<uint16_t> gShiftState{0};
void (*gOnChange)() = nullptr;

uint16_t ShiftStateOf(unsigned indicators) {
    uint16_t s = 0;
    for (int i = 0; i < 3; ++i)
        if (indicators & gIndicatorMask[i])
            s |= ShiftBits[i];
    return s;
}

bool Provider(uint16_t* shiftState) {
    if (!gWatching.load())
        return false;
    *shiftState = gShiftState.load();
    return true;
}

// XKB's IndicatorStateNotify as it comes on the wire (32 bytes): type, XKB event code,
// sequence, time, device, three pad bytes, then the state of all 32 indicators.
constexpr int IndicatorStateOffset = 12;

class IndicatorFilter : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !message)
            return false;
        const auto* bytes = static_cast<const uint8_t*>(message);
        if ((bytes[0] & 0x7F) != gXkbEventBase || bytes[1] != XkbIndicatorStateNotify)
            return false;
        uint32_t indicators = 0;
        std::memcpy(&indicators, bytes + IndicatorStateOffset, sizeof indicators);
        uint16_t state = ShiftStateOf(indicators);
        if (gShiftState.exchange(state) != state && gOnChange)
            gOnChange();
        return false; // Qt's own handling goes on
    }
};

} // namespace

bool WatchLockKeys(void (*onChange)()) {
    gOnChange = onChange;
    if (gWatching.load())
        return true;
    auto* display = static_cast<Display*>(QtXDisplay());
    if (!display)
        return false;
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &gXkbEventBase, &error, &major, &minor))
        return false;
    // A few round trips, once: where each lock key sits and how it stands now.
    uint16_t state = 0;
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        Atom name = XInternAtom(display, IndicatorNames[i], False);
        int index = -1;
        Bool on = False;
        if (name != None && XkbGetNamedIndicator(display, name, &index, &on, nullptr, nullptr) &&
            index >= 0 && index < 32) {
            gIndicatorMask[i] = 1u << index;
            any = true;
            if (on)
                state |= ShiftBits[i];
        }
    }
    if (!any)
        return false;
    gShiftState.store(state);
    // Only the indicator events are added: the other XKB events Qt selected stay as they are.
    if (!XkbSelectEvents(display, XkbUseCoreKbd, XkbIndicatorStateNotifyMask,
                         XkbIndicatorStateNotifyMask))
        return false;
    XFlush(display);
    static IndicatorFilter filter;
    QCoreApplication::instance()->installNativeEventFilter(&filter);
    gWatching.store(true);
    SetLockKeyProvider(Provider);
    return true;
}
