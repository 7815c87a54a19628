// SPDX-License-Identifier: MIT
// The Drives Online and Drive1..Drive3 monitors, and the drive lines of the drive-choice
// dialog and the Fast Find drive box.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "monitors/monitor.h"

// The letters of the existing drives, A..Z (C..Z without floppies), into buffer (27 bytes
// hold them all); returns their count.
uint16_t ListDrives(char* buffer, size_t size, bool includeFloppies);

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

// One line per drive ("C: Local  ext4", "E: Remote nfs4", "F: Unmounted", "A: Local  FAT"),
// the line of the Drive1 monitor's letter selected (else the first), and its letter.
struct DriveList {
    std::vector<std::string> lines;
    size_t selected = 0;
    char letter = 0; // 0 when there is no drive at all
};
DriveList FillDriveList(bool includeFloppies);

// The Drives Online field, and the field of the Drive1..Drive3 monitors.
namespace monitors {
extern Monitor DrivesOnline;
extern Monitor Drives;
} // namespace monitors
