// SPDX-License-Identifier: MIT
#include "info/pm_facts.h"

#include <climits>
#include <cstring>
#include <sys/resource.h>

#include "platform/linux/inputdevices.h"
#include "platform/linux/sysfs.h"

// Answers questions about the machine from sysfs, the process limits and device text passed in by
// the caller; the functions share no state.
bool KernelDebuggerInstalled(const std::string& sysfsRoot) {
    return !host::KgdbConsole(sysfsRoot).empty();
}

int32_t TimersAvailable() {
    rlimit lim{};
    // A failed query and a limit above INT32_MAX also give INT32_MAX, so the cast below cannot
    // overflow.
    if (getrlimit(RLIMIT_SIGPENDING, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY ||
        lim.rlim_cur > static_cast<rlim_t>(INT32_MAX))
        return INT32_MAX;
    return static_cast<int32_t>(lim.rlim_cur);
}

std::optional<int32_t> KeyboardHardwareId(const std::string& text) {
    std::optional<int32_t> firstKeyboard;
    for (const host::InputDevice& dev : host::ParseInputDevices(text)) {
        if (!dev.keyboard)
            continue;
        if (dev.bus == 0x11) // i8042: the id the keyboard answered with
            return static_cast<int32_t>(dev.version);
        // Only remembered, not returned: an i8042 keyboard listed later still wins over a first
        // one on another bus.
        if (!firstKeyboard)
            firstKeyboard = static_cast<int32_t>(dev.product);
    }
    return firstKeyboard;
}

bool KeyboardLightsSet(const std::string& sysfsRoot) {
    for (const std::string& name : host::ClassDevices(sysfsRoot, "leds")) {
        const char* tail = std::strstr(name.c_str(), "::");
        // Compares the whole tail, so "input3::capslock" matches and "input3::capslock2" does not.
        if (tail && (std::strcmp(tail, "::capslock") == 0 || std::strcmp(tail, "::numlock") == 0 ||
                     std::strcmp(tail, "::scrolllock") == 0))
            return true;
    }
    return false;
}
