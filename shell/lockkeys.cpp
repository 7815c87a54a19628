// SPDX-License-Identifier: MIT
#include "shell/lockkeys.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <atomic>
#include <cstdint>

#include "platform/keyboard.h"
#include "pm/waylanddesktop.h"
#include "pm/x11desktop.h"

namespace {

host::X11Indicators gIndicators; // where the lock keys sit, set once before the watch starts
std::atomic<bool> gWatching{false};
std::atomic<uint16_t> gShiftState{0};
constexpr uint16_t Unknown = 0xffff;
std::atomic<uint16_t> gWaylandState{Unknown}; // as the compositor told it, where it does
void (*gOnChange)() = nullptr;

// Turns the server's indicator bits into KBDSTF bits by way of the masks in gIndicators, so those
// must be filled in first. An indicator outside the three masks is ignored.
uint16_t ShiftStateOf(uint32_t indicators) {
    uint16_t s = 0;
    if (indicators & gIndicators.capsMask)
        s |= KBDSTF_CAPSLOCK_ON;
    if (indicators & gIndicators.numMask)
        s |= KBDSTF_NUMLOCK_ON;
    if (indicators & gIndicators.scrollMask)
        s |= KBDSTF_SCROLLLOCK_ON;
    return s;
}

bool Provider(uint16_t* shiftState) {
    if (gWatching.load()) {
        *shiftState = gShiftState.load();
        return true;
    }
    uint16_t w = gWaylandState.load();
    if (w == Unknown)
        return false;
    *shiftState = w;
    return true;
}

void WaylandChanged(uint16_t state) {
    if (gWaylandState.exchange(state) != state && gOnChange)
        gOnChange();
}

class IndicatorFilter : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        uint32_t indicators = 0;
        if (type != "xcb_generic_event_t" ||
            !host::X11IndicatorEvent(message, gIndicators.eventBase, indicators))
            return false;
        uint16_t state = ShiftStateOf(indicators);
        // exchange stores the new state and hands back the old one, so an event that leaves all
        // three lock bits as they were does not call gOnChange.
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
    // A few round trips, once: where each lock key sits and how it stands now.
    host::X11Indicators found;
    if (!host::X11QueryIndicators(QtXDisplay(), found)) {
        // Natively on Wayland: KWin tells them; other compositors do not (the LEDs, then).
        if (QtXDisplay() || !WatchWaylandLockKeys(WaylandChanged))
            return false;
        SetLockKeyProvider(Provider);
        return true;
    }
    gIndicators = found;
    gShiftState.store(ShiftStateOf(found.state));
    if (!host::X11SelectIndicatorEvents(QtXDisplay()))
        return false;
    static IndicatorFilter filter;
    QCoreApplication::instance()->installNativeEventFilter(&filter);
    gWatching.store(true);
    SetLockKeyProvider(Provider);
    return true;
}
