// SPDX-License-Identifier: MIT
#include "platform/linux/inputdevices.h"

#include <cstdlib>
#include <cstring>

#include "platform/linux/sysread.h"

namespace host {
namespace {

// "I: Bus=0011 Vendor=0001 Product=0001 Version=ab41"
unsigned HexField(const std::string& line, const char* name) {
    size_t at = line.find(name);
    // The number starts right after the name, and strtoul stops at the first character that is no
    // hex digit: "Version=ab41" gives 0xab41. A missing field gives 0.
    return at == std::string::npos ? 0
                                   : static_cast<unsigned>(std::strtoul(
                                         line.c_str() + at + std::strlen(name), nullptr, 16));
}

// "H: Handlers=sysrq kbd event0 leds"
bool HasHandler(const std::string& line, const char* handler) {
    size_t eq = line.find('=');
    // Blanks at both ends let the first and last handlers match as whole words too, so "kbd" is
    // found in "sysrq kbd event0" but not inside a longer name.
    std::string list = " " + (eq == std::string::npos ? line : line.substr(eq + 1)) + " ";
    return list.find(std::string(" ") + handler + " ") != std::string::npos;
}

} // namespace

bool ReadInputDevices(std::string& text) {
    return ReadWholeFile("/proc/bus/input/devices", text);
}

std::vector<InputDevice> ParseInputDevices(const std::string& text) {
    std::vector<InputDevice> out;
    InputDevice dev;
    bool seen = false;
    size_t pos = 0;
    // Stores the device only if an "I: " or "H: " line was seen, so repeated empty lines add
    // nothing; then starts afresh, so no field carries over to the next device.
    auto finish = [&] {
        if (seen)
            out.push_back(dev);
        dev = InputDevice{};
        seen = false;
    };
    // With <=, a text that ends in a newline yields one more, empty line, which closes the last
    // block.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.compare(0, 3, "I: ") == 0) {
            dev.bus = HexField(line, "Bus=");
            dev.product = HexField(line, "Product=");
            dev.version = HexField(line, "Version=");
            seen = true;
        } else if (line.compare(0, 3, "H: ") == 0) {
            dev.keyboard = HasHandler(line, "kbd");
            seen = true;
        } else if (line.empty()) {
            finish();
        }
    }
    // Stores a last block that no empty line followed; after one, `seen` is false and nothing is
    // added twice.
    finish();
    return out;
}

} // namespace host
