// SPDX-License-Identifier: MIT
#include "platform/fsinfo.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "platform/drives.h"
#include "platform/linux/hexdigit.h"
#include "platform/linux/volume_serial.h"
#include "platform/paths.h"

namespace {

// The drive of a number (0 = current), or nullptr.
const DriveInfo* DriveOfNumber(uint32_t driveNumber) {
    // Zero is replaced by the current drive's number before the range check, so the number
    // DosQueryCurrentDisk gives is checked too.
    if (driveNumber == 0) {
        uint32_t cur = 0, map = 0;
        if (DosQueryCurrentDisk(&cur, &map) != NO_ERROR)
            return nullptr;
        driveNumber = cur;
    }
    if (driveNumber < 1 || driveNumber > 26)
        return nullptr;
    // 1 gives 'A', 3 gives 'C' and 26 gives 'Z'.
    return DriveOf(static_cast<char>('A' + driveNumber - 1));
}

// Fills sv for the drive's root. The null that DriveOfNumber returns is accepted here and becomes
// ERROR_INVALID_DRIVE; a drive without a root, or whose root cannot be queried, is
// ERROR_NOT_READY.
APIRET StatDrive(const DriveInfo* d, struct statvfs& sv) {
    if (!d)
        return ERROR_INVALID_DRIVE;
    if (d->realRoot.empty())
        return ERROR_NOT_READY;
    if (statvfs(d->realRoot.c_str(), &sv) != 0)
        return ERROR_NOT_READY;
    return NO_ERROR;
}

// The /dev/disk/<dir> link that points at the device, by its decoded name; "" when none.
std::string DiskLinkName(const char* dir, const std::string& device) {
    char want[PATH_MAX];
    if (device.empty() || device[0] != '/' || !realpath(device.c_str(), want))
        return "";
    std::string base = std::string("/dev/disk/") + dir;
    DIR* dh = opendir(base.c_str());
    if (!dh)
        return "";
    std::string found;
    while (dirent* e = readdir(dh)) {
        if (e->d_name[0] == '.')
            continue;
        char got[PATH_MAX];
        std::string link = base + "/" + e->d_name;
        if (realpath(link.c_str(), got) && std::strcmp(got, want) == 0) {
            found = e->d_name;
            break;
        }
    }
    closedir(dh);
    // udev writes unsafe bytes as \xNN.
    std::string out;
    for (size_t i = 0; i < found.size(); ++i) {
        if (found[i] == '\\' && i + 3 < found.size() && found[i + 1] == 'x' &&
            host::HexDigit(found[i + 2]) >= 0 && host::HexDigit(found[i + 3]) >= 0) {
            out.push_back(static_cast<char>(host::HexDigit(found[i + 2]) * 16 +
                                            host::HexDigit(found[i + 3])));
            i += 3;
        } else {
            out.push_back(found[i]);
        }
    }
    return out;
}

} // namespace

uint64_t FsTotalBytes(const FSALLOCATE& a) {
    // Widened before multiplying: 8 sectors of 512 bytes in 1048576 units are 4294967296 bytes,
    // which 32 bits would wrap to 0.
    return static_cast<uint64_t>(a.cSectorUnit) * a.cUnit * a.cbSector;
}

uint64_t FsAvailableBytes(const FSALLOCATE& a) {
    return static_cast<uint64_t>(a.cSectorUnit) * a.cUnitAvail * a.cbSector;
}

APIRET DosQueryFSInfo(uint32_t driveNumber, uint32_t level, void* buffer, uint32_t bufferSize) {
    if (level != FSIL_ALLOC && level != FSIL_VOLSER)
        return ERROR_INVALID_LEVEL;
    if (!buffer)
        return ERROR_INVALID_PARAMETER;
    if (bufferSize < (level == FSIL_ALLOC ? sizeof(FSALLOCATE) : sizeof(FSINFO)))
        return ERROR_BUFFER_OVERFLOW;
    const DriveInfo* d = DriveOfNumber(driveNumber);
    struct statvfs sv {};
    if (APIRET rc = StatDrive(d, sv))
        return rc;

    if (level == FSIL_ALLOC) {
        FSALLOCATE a;
        a.idFileSystem = static_cast<uint32_t>(sv.f_fsid);
        uint64_t unit = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
        uint64_t sector = unit >= 512 ? 512 : unit;
        uint64_t perUnit = unit / sector;
        uint64_t blocks = sv.f_blocks, avail = sv.f_bavail;
        // Larger units until the counts fit their 32-bit fields.
        while (blocks > UINT32_MAX && perUnit < UINT32_MAX / 2) {
            perUnit *= 2;
            blocks /= 2;
            avail /= 2;
        }
        a.cSectorUnit = static_cast<uint32_t>(perUnit);
        a.cUnit = static_cast<uint32_t>(blocks > UINT32_MAX ? UINT32_MAX : blocks);
        a.cUnitAvail = static_cast<uint32_t>(avail > UINT32_MAX ? UINT32_MAX : avail);
        a.cbSector = static_cast<uint16_t>(sector);
        std::memcpy(buffer, &a, sizeof a);
        return NO_ERROR;
    }

    FSINFO info;
    info.ulVSN = host::SerialFromVolumeUuid(DiskLinkName("by-uuid", d->source))
                     .value_or(static_cast<uint32_t>(sv.f_fsid));
    std::string label = DiskLinkName("by-label", d->source);
    if (label.size() > 11)
        label.resize(11);
    info.cchLabel = static_cast<uint8_t>(label.size());
    std::memcpy(info.szVolLabel, label.c_str(), label.size() + 1);
    std::memcpy(buffer, &info, sizeof info);
    return NO_ERROR;
}

APIRET DosQueryFSAttach(const std::string& deviceName, uint32_t ordinal, uint32_t level,
                        FsAttachInfo& out) {
    out = FsAttachInfo{};
    uint32_t number = 0;
    if (level == FSAIL_QUERYNAME) {
        if (deviceName.size() != 2 || deviceName[1] != ':' ||
            !isalpha(static_cast<unsigned char>(deviceName[0])))
            return ERROR_INVALID_DRIVE;
        // "c:" and "C:" both give 3.
        number =
            static_cast<uint32_t>(toupper(static_cast<unsigned char>(deviceName[0])) - 'A' + 1);
    } else if (level == FSAIL_DRVNUMBER) {
        // 0 is refused here because DriveOfNumber would take it for the current drive.
        if (ordinal < 1 || ordinal > 26)
            return ERROR_INVALID_DRIVE;
        number = ordinal;
    } else {
        return ERROR_INVALID_LEVEL;
    }
    const DriveInfo* d = DriveOfNumber(number);
    if (!d)
        return ERROR_INVALID_DRIVE;
    struct stat st {};
    if (d->realRoot.empty() || stat(d->realRoot.c_str(), &st) != 0)
        return ERROR_NOT_READY;
    out.iType = d->remote ? FSAT_REMOTEDRV : FSAT_LOCALDRV;
    out.deviceName = std::string(1, d->letter) + ":";
    out.fsdName = d->fsType.empty() ? "unknown" : d->fsType;
    out.fsaData = d->source;
    return NO_ERROR;
}
