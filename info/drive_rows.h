// SPDX-License-Identifier: MIT
// The drive information window's Summary: one drive's volume, file system, allocation
// figures, device parameters and location, as rows of the list, free of any window.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/devparams.h"
#include "platform/errors.h"
#include "platform/fsinfo.h"

constexpr uint16_t IDM_DRIVEINFOSUMMARY = 5601;

// Everything the Summary shows; the parts a query did not answer stay empty.
struct DriveSummary {
    char letter = 0;
    FSALLOCATE alloc; // always present: without it there is no summary
    std::optional<std::string> label;
    std::optional<uint32_t> serial;
    std::optional<FsAttachInfo> attach;
    DeviceParams device;
};

// Queries the drive: allocation figures (statvfs), label and serial (libblkid where the device
// is readable, else the file system queries), file system type and location (mount table),
// device parameters (boot sector, else block device geometry). Fails, with the allocation
// query's code, only when the allocation figures cannot be read.
APIRET QueryDriveSummary(char letter, DriveSummary& out);

// The title bar text: "Korvane Drive %c Summary".
std::string DriveInfoTitle(char letter);
// The header line: "%-15sDescription" with "Value".
std::string DriveInfoHeader();
std::vector<std::string> DriveSummaryRows(const DriveSummary& summary);

// "48 TPI" ... "Floppy Drive", "Unknown (%u)".
std::string DeviceTypeName(unsigned type);
// 0xF0 "Removable", 0xF8 "Non-removable", 0xF9 "Floppy Disk", "Unknown (%u)".
std::string MediaTypeName(unsigned descriptor);
// 3 "Local drive", 4 "Remote drive", "Unknown (%hu)".
std::string LocationName(uint16_t attachType);
