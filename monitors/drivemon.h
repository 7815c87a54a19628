// SPDX-License-Identifier: MIT
// The Drives Online and Drive1..Drive3 monitors (the drive list itself: services/drivelist.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "monitors/monitor.h"
#include "services/drivelist.h"

// One drive's free space at out: "C: 1.5m" ("C:1.5m" when count > 1), "C: 512k" below one
// megabyte, "C: ?" when the drive cannot be queried. 64-bit: drives beyond 4 GB read true.
// The figure shown is kept in *figure when one is given.
void FormatDriveFree(char letter, char* out, size_t size, int count,
                     struct DriveFigure* figure = nullptr);

// The same text for a known free byte count.
void FormatFreeBytes(char letter, char* out, size_t size, int count, uint64_t freeBytes);

// The letters of the existing drives into DrivesOnline.text.
void UpdateDrivesOnline();
// Drives.text from the drive monitors that are on; left as it is with all three off.
void UpdateDriveFree();
// Both: DrivesOnline.text, then Drives.text.
void UpdateDriveMonitors();

// The Drives Online field, and the field of the Drive1..Drive3 monitors.
namespace monitors {
extern Monitor DrivesOnline;
extern Monitor Drives;
} // namespace monitors
