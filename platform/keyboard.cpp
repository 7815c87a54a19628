// SPDX-License-Identifier: MIT
#include "platform/keyboard.h"

#include <atomic>
#include <cstring>
#include <string>

#include "platform/devices.h"
#include "platform/linux/sysfs.h"

namespace {

// Atomic, so a provider can be set or removed while another thread is querying.
std::atomic<LockKeyProvider> gProvider{nullptr};

// LED class devices of the keyboards: any keyboard's LED on counts.
bool FromLeds(uint16_t* state) {
    const std::string root = SysfsRoot();
    struct Led {
        const char* suffix;
        uint16_t bit;
    };
    const Led leds[3] = {{"::capslock", KBDSTF_CAPSLOCK_ON},
                         {"::numlock", KBDSTF_NUMLOCK_ON},
                         {"::scrolllock", KBDSTF_SCROLLLOCK_ON}};
    uint16_t s = 0;
    bool any = false;
    for (const std::string& name : host::ClassDevices(root, "leds")) {
        size_t len = name.size();
        for (const Led& led : leds) {
            // The name must be longer than the suffix, so something has to stand before
            // "::capslock".
            size_t sl = strlen(led.suffix);
            if (len <= sl || name.compare(len - sl, sl, led.suffix) != 0)
                continue;
            // The default of -1 marks a brightness that gave no number; such an LED does not count
            // as an answer.
            int64_t b = host::ClassAttributeInt(root, "leds", name, "brightness", -1);
            if (b < 0)
                continue;
            any = true;
            if (b > 0)
                s |= led.bit;
        }
    }
    // With no readable LED, state stays unwritten and the caller learns that this source has no
    // answer, which differs from all locks off.
    if (!any)
        return false;
    *state = s;
    return true;
}

} // namespace

void SetLockKeyProvider(LockKeyProvider provider) {
    gProvider.store(provider);
}

APIRET QueryLockKeys(uint16_t* shiftState) {
    if (!shiftState)
        return ERROR_INVALID_PARAMETER;
    *shiftState = 0;
    // One load serves both the test and the call, so a provider removed in between cannot turn
    // into a null call.
    if (LockKeyProvider p = gProvider.load(); p && p(shiftState))
        return NO_ERROR;
    // FromLeds assigns the whole word, so bits left by a provider that returned false do not
    // survive.
    if (FromLeds(shiftState))
        return NO_ERROR;
    *shiftState = 0;
    return ERROR_NOT_READY;
}
