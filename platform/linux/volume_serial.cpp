// SPDX-License-Identifier: MIT
#include "platform/linux/volume_serial.h"

#include <cctype>

namespace host {

std::optional<uint32_t> SerialFromVolumeUuid(const std::string& uuid) {
    uint32_t v = 0;
    int digits = 0;
    for (char c : uuid) {
        if (c == '-')
            continue;
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        int d = std::isdigit(static_cast<unsigned char>(c))
                    ? c - '0'
                    : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        v = v << 4 | static_cast<uint32_t>(d);
        if (++digits == 8)
            return v;
    }
    return std::nullopt;
}

} // namespace host
