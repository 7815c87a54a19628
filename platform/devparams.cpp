// SPDX-License-Identifier: MIT
#include "platform/devparams.h"

#include <cerrno>

#include "platform/drives.h"
#include "platform/linux/blockdev.h"

namespace {

// The codes OS/2 gives for a medium that cannot be opened or read.
APIRET ApiretFromMediumErrno(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENODATA: // shorter than a sector
        return ERROR_NOT_READY;
    default:
        return ApiretFromErrno(err);
    }
}

} // namespace

std::string BlockDeviceOfDrive(char letter) {
    const DriveInfo* d = DriveOf(letter);
    if (!d || d->remote)
        return "";
    return host::BlockDeviceHolding(d->source, d->realRoot.empty() ? d->root : d->realRoot);
}

APIRET QueryDeviceParams(const std::string& path, DeviceParams& out) {
    out = DeviceParams{};
    host::BlockGeometry geo;
    const bool haveGeometry = host::QueryBlockGeometry(path, geo) == 0;
    host::BootSector boot;
    const int bootErr = host::ReadBootSector(path, boot);
    if (!haveGeometry && bootErr != 0)
        return ApiretFromMediumErrno(bootErr);
    if (haveGeometry)
        out.deviceType = geo.floppy || geo.removable ? DEVTYPE_OTHER : DEVTYPE_FIXED;

    if (bootErr == 0) {
        out.sectorsPerCluster = boot.sectorsPerCluster;
        out.reservedSectors = boot.reservedSectors;
        out.fatCount = boot.fatCount;
        out.rootEntries = boot.rootEntries;
        out.totalSectors = boot.totalSectors;
        out.mediaDescriptor = boot.mediaDescriptor;
        out.sectorsPerFat = boot.sectorsPerFat;
        out.sectorsPerTrack = boot.sectorsPerTrack;
        out.heads = boot.heads;
        out.hiddenSectors = boot.hiddenSectors;
        out.largeSectors = boot.largeSectors;
        if (geo.cylinders) {
            out.cylinders = geo.cylinders;
        } else if (boot.heads && boot.sectorsPerTrack) {
            // The medium's own geometry: its sectors over the sectors of one cylinder.
            uint64_t total = boot.totalSectors ? boot.totalSectors : boot.largeSectors;
            out.cylinders =
                static_cast<uint32_t>(total / (uint64_t{boot.heads} * boot.sectorsPerTrack));
        }
        return NO_ERROR;
    }

    // Not FAT (or not readable): what the block device says about itself.
    out.mediaDescriptor = geo.floppy || geo.removable ? 0xF0 : 0xF8;
    if (geo.sizeSectors <= 0xFFFF) {
        out.totalSectors = static_cast<uint16_t>(geo.sizeSectors);
        out.largeSectors = 0;
    } else {
        out.totalSectors = 0;
        out.largeSectors = geo.sizeSectors;
    }
    out.hiddenSectors = geo.startSector;
    out.heads = geo.heads;
    out.sectorsPerTrack = geo.sectorsPerTrack;
    out.cylinders = geo.cylinders;
    return NO_ERROR;
}
