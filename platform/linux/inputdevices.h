// SPDX-License-Identifier: MIT
// The input devices the kernel lists in /proc/bus/input/devices: one block per device, ended by
// an empty line.
#pragma once
#include <string>
#include <vector>

namespace host {

struct InputDevice {
    unsigned bus = 0;      // BUS_* (0x11: the i8042 keyboard controller, 0x03: USB)
    unsigned product = 0;  // the product id
    unsigned version = 0;  // for an AT keyboard, the id the keyboard answered with
    bool keyboard = false; // handled by the keyboard driver ("kbd" among its handlers)
};

// /proc/bus/input/devices whole; false when unreadable.
bool ReadInputDevices(std::string& text);
// The devices of such a text, in its order.
std::vector<InputDevice> ParseInputDevices(const std::string& text);

} // namespace host
