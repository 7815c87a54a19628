// SPDX-License-Identifier: MIT
// File-system queries by drive: allocation figures and volume label (DosQueryFSInfo) and the
// attached file system (DosQueryFSAttach), through the drive map of drives.h and statvfs.
//
// A drive number is 1 = A: ... 26 = Z:, 0 = the current drive. The allocation figures are
// those an unprivileged user sees (f_bavail): a 512-byte "sector", and an allocation unit
// large enough that the unit counts fit in 32 bits. FsAvailableBytes gives the product at
// 64 bits; the OS/2 formula (sectors x units x bytes in 32 bits) wraps above 4 GB.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/errors.h"

constexpr uint32_t FSIL_ALLOC = 1;
constexpr uint32_t FSIL_VOLSER = 2;

// Level 1 (FSIL_ALLOC).
struct FSALLOCATE {
    uint32_t idFileSystem = 0; // low dword of statvfs f_fsid
    uint32_t cSectorUnit = 0;  // sectors per allocation unit
    uint32_t cUnit = 0;        // allocation units
    uint32_t cUnitAvail = 0;   // allocation units available to the user
    uint16_t cbSector = 0;     // bytes per sector (512)
};
uint64_t FsTotalBytes(const FSALLOCATE& a);
uint64_t FsAvailableBytes(const FSALLOCATE& a);

// Level 2 (FSIL_VOLSER): the file system's label and serial (by-label / by-uuid of
// /dev/disk; else the serial is the kernel's file-system id and the label is empty).
struct FSINFO {
    uint32_t ulVSN = 0;       // volume serial: low word at offset 0, high word at offset 2
    uint8_t cchLabel = 0;     // label length
    char szVolLabel[12] = {}; // zero-terminated, at most 11 characters
};

// buffer must be a FSALLOCATE (level 1) or FSINFO (level 2); bufferSize its size.
// ERROR_INVALID_DRIVE for an unmapped letter, ERROR_NOT_READY when the drive's root is gone,
// ERROR_INVALID_LEVEL, ERROR_BUFFER_OVERFLOW for a buffer smaller than the record.
APIRET DosQueryFSInfo(uint32_t driveNumber, uint32_t level, void* buffer, uint32_t bufferSize);

constexpr uint32_t FSAIL_QUERYNAME = 1;
constexpr uint32_t FSAIL_DEVNUMBER = 2;
constexpr uint32_t FSAIL_DRVNUMBER = 3;

constexpr uint16_t FSAT_CHARDEV = 1;
constexpr uint16_t FSAT_PSEUDODEV = 2;
constexpr uint16_t FSAT_LOCALDRV = 3;
constexpr uint16_t FSAT_REMOTEDRV = 4;

// FSQBUFFER2 in plain form.
struct FsAttachInfo {
    uint16_t iType = 0;     // FSAT_LOCALDRV, or FSAT_REMOTEDRV for a network file system
    std::string deviceName; // "C:"
    std::string fsdName;    // the file system as the mount table names it ("ext4", "nfs4")
    std::string fsaData;    // the mount source ("/dev/sda1", "server:/export")
};
// deviceName "C:" (level FSAIL_QUERYNAME; ordinal is not used), or level FSAIL_DRVNUMBER with
// ordinal = drive number. ERROR_INVALID_DRIVE for an unmapped or malformed name,
// ERROR_NOT_READY when the drive's root does not exist, ERROR_INVALID_LEVEL.
APIRET DosQueryFSAttach(const std::string& deviceName, uint32_t ordinal, uint32_t level,
                        FsAttachInfo& out);
