// SPDX-License-Identifier: MIT
#include "info/pm_facts.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/resource.h>

#include "platform/sysread.h"

bool KernelDebuggerInstalled(const std::string& sysfsRoot) {
    std::string console;
    return ReadFirstLine(sysfsRoot + "/module/kgdboc/parameters/kgdboc", console) &&
           !console.empty();
}

int32_t TimersAvailable() {
    rlimit lim{};
    if (getrlimit(RLIMIT_SIGPENDING, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY ||
        lim.rlim_cur > static_cast<rlim_t>(INT32_MAX))
        return INT32_MAX;
    return static_cast<int32_t>(lim.rlim_cur);
}

namespace {

struct InputDevice {
    unsigned bus = 0, product = 0, version = 0;
    bool keyboard = false;
};

// "I: Bus=0011 Vendor=0001 Product=0001 Version=ab41"
unsigned HexField(const std::string& line, const char* name) {
    size_t at = line.find(name);
    return at == std::string::npos ? 0
                                   : static_cast<unsigned>(std::strtoul(
                                         line.c_str() + at + std::strlen(name), nullptr, 16));
}

bool HasHandler(const std::string& line, const char* handler) {
    size_t eq = line.find('=');
    std::string list = " " + (eq == std::string::npos ? line : line.substr(eq + 1)) + " ";
    return list.find(std::string(" ") + handler + " ") != std::string::npos;
}

} // namespace

std::optional<int32_t> KeyboardHardwareId(const std::string& text) {
    std::optional<int32_t> firstKeyboard;
    InputDevice dev;
    size_t pos = 0;
    auto finish = [&]() -> std::optional<int32_t> {
        std::optional<int32_t> id;
        if (dev.keyboard) {
            if (dev.bus == 0x11) // i8042: the id the keyboard answered with
                id = static_cast<int32_t>(dev.version);
            else if (!firstKeyboard)
                firstKeyboard = static_cast<int32_t>(dev.product);
        }
        dev = InputDevice{};
        return id;
    };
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
        } else if (line.compare(0, 3, "H: ") == 0) {
            dev.keyboard = HasHandler(line, "kbd");
        } else if (line.empty()) {
            if (auto id = finish())
                return id;
        }
    }
    if (auto id = finish())
        return id;
    return firstKeyboard;
}

bool KeyboardLightsSet(const std::string& sysfsRoot) {
    DIR* d = opendir((sysfsRoot + "/class/leds").c_str());
    if (!d)
        return false;
    bool found = false;
    while (dirent* e = readdir(d)) {
        const char* tail = std::strstr(e->d_name, "::");
        if (tail && (std::strcmp(tail, "::capslock") == 0 || std::strcmp(tail, "::numlock") == 0 ||
                     std::strcmp(tail, "::scrolllock") == 0)) {
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}
