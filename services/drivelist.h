// SPDX-License-Identifier: MIT
// The drives as the drive-choice dialog, the Fast Find drive box and the Drives Online field
// list them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The letters of the existing drives, A..Z (C..Z without floppies), into buffer (27 bytes
// hold them all); returns their count.
uint16_t ListDrives(char* buffer, size_t size, bool includeFloppies);

// One line per drive ("C: Local  ext4", "E: Remote nfs4", "F: Unmounted", "A: Local  FAT"),
// the line of the Drive1 monitor's letter selected (else the first), and its letter.
struct DriveList {
    std::vector<std::string> lines;
    size_t selected = 0;
    char letter = 0; // 0 when there is no drive at all
};
DriveList FillDriveList(bool includeFloppies);
