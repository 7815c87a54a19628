// SPDX-License-Identifier: MIT
// A volume's serial number from the text of its UUID.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace host {

// The 32-bit serial a volume's UUID text stands for: a FAT serial "ABCD-1234" is 0xABCD1234;
// any other UUID gives its first eight hexadecimal digits. nullopt with fewer digits.
// DosQueryFSInfo takes it from by-uuid; the drive information window from libblkid (blockdev.h).
std::optional<uint32_t> SerialFromVolumeUuid(const std::string& uuid);

} // namespace host
