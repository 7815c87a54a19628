// SPDX-License-Identifier: MIT
#include "platform/keyboard.h"

#include <atomic>
#include <cstring>
#include <dirent.h>
#include <string>

#include "platform/devices.h"
#include "platform/sysread.h"

namespace {

std::atomic<LockKeyProvider> gProvider{nullptr};

// LED class devices of the keyboards: any keyboard's LED on counts.
bool FromLeds(uint16_t* state) {
    std::string dir = SysfsRoot() + "/class/leds";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return false;
    struct Led {
        const char* suffix;
        uint16_t bit;
    };
    const Led leds[3] = {{"::capslock", KBDSTF_CAPSLOCK_ON},
                         {"::numlock", KBDSTF_NUMLOCK_ON},
                         {"::scrolllock", KBDSTF_SCROLLLOCK_ON}};
    uint16_t s = 0;
    bool any = false;
    while (dirent* e = readdir(d)) {
        size_t len = strlen(e->d_name);
        for (const Led& led : leds) {
            size_t sl = strlen(led.suffix);
            if (len <= sl || strcmp(e->d_name + len - sl, led.suffix) != 0)
                continue;
            int64_t b = ReadFileInt(dir + "/" + e->d_name + "/brightness", -1);
            if (b < 0)
                continue;
            any = true;
            if (b > 0)
                s |= led.bit;
        }
    }
    closedir(d);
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
    if (LockKeyProvider p = gProvider.load(); p && p(shiftState))
        return NO_ERROR;
    if (FromLeds(shiftState))
        return NO_ERROR;
    *shiftState = 0;
    return ERROR_NOT_READY;
}
