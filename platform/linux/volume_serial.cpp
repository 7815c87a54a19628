// SPDX-License-Identifier: MIT
#include "platform/linux/volume_serial.h"

#include "platform/linux/hexdigit.h"

namespace host {

std::optional<uint32_t> SerialFromVolumeUuid(const std::string& uuid) {
    uint32_t v = 0;
    int digits = 0;
    for (char c : uuid) {
        if (c == '-')
            continue;
        const int d = HexDigit(c);
        if (d < 0)
            return std::nullopt;
        v = v << 4 | static_cast<uint32_t>(d);
        if (++digits == 8)
            return v;
    }
    return std::nullopt;
}

} // namespace host
