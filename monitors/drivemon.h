// SPDX-License-Identifier: MIT
// The Drives Online and Drive1..Drive3 monitors (the drive list itself: services/drivelist.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "monitors/monitor.h"
#include "services/drivelist.h"

// One drive's free space at out: "C: 1.5m" ("C:1.5m" when count > 1), "C: 512k" below one
// megabyte, "C: ?" when the drive cannot be queried. 64-bit: drives beyond 4 GB read true.
// The free bytes shown join *figures (as the given field's) when they are given.
void FormatDriveFree(char letter, char* out, size_t size, int count,
                     std::vector<Figure>* figures = nullptr, uint8_t field = 0);

// The same text for a known free byte count.
void FormatFreeBytes(char letter, char* out, size_t size, int count, uint64_t freeBytes);

// The Drives Online field, and the field of the Drive1..Drive3 monitors.
namespace monitors {
extern Monitor DrivesOnline;
extern Monitor Drives;
} // namespace monitors
