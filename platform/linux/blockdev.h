// SPDX-License-Identifier: MIT
// Block devices behind the drives: the volume's label, serial and type (libblkid), the BIOS
// parameter block of a FAT boot sector, and the geometry of a block device (sysfs, HDIO_GETGEO).
//
// platform/devparams.h joins them into the device parameters of a drive's medium.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace host {

// ---- Volume identity (libblkid) ---------------------------------------------------------

struct VolumeIdentity {
    std::string type;               // "vfat", "ext4", ... as libblkid names it
    std::string label;              // "" when the volume has none
    std::string uuid;               // "ABCD-1234" for FAT, the file system's UUID text otherwise
    std::optional<uint32_t> serial; // from uuid: high word first as OS/2 shows it
};

// Probes a block device or an image file: 0, or the errno of opening it (EACCES, ENOENT, ...),
// ENOTSUP when no file system is recognised (or two claim it).
int ProbeVolumeIdentity(const std::string& path, VolumeIdentity& out);

// ---- FAT boot sector --------------------------------------------------------------------

// The BIOS parameter block and the extended boot record of a FAT boot sector.
struct BootSector {
    uint16_t bytesPerSector = 0;
    uint8_t sectorsPerCluster = 0;
    uint16_t reservedSectors = 0;
    uint8_t fatCount = 0;
    uint16_t rootEntries = 0;  // 0 on FAT32
    uint16_t totalSectors = 0; // the 16-bit field; 0 when largeSectors holds the count
    uint8_t mediaDescriptor = 0;
    uint32_t sectorsPerFat = 0; // the 16-bit field, or FAT32's 32-bit one when that is 0
    uint16_t sectorsPerTrack = 0;
    uint16_t heads = 0;
    uint32_t hiddenSectors = 0;
    uint32_t largeSectors = 0;
    bool fat32 = false;
    // From the extended boot record (signature 0x28 or 0x29); absent on very old media.
    std::optional<uint32_t> serial;
    std::string label;      // the boot sector's copy, blanks stripped ("NO NAME" kept)
    std::string fsTypeText; // "FAT12", "FAT16", "FAT32" as written, blanks stripped
};

// Parses the first sector of a medium. False when it holds no plausible FAT BIOS parameter
// block (NTFS, exFAT, ext4 and empty sectors are refused).
bool ParseBootSector(const unsigned char* sector, size_t size, BootSector& out);
// Reads and parses the first 512 bytes of a device or image file: 0, or the errno of opening
// or reading it (ENOENT, EACCES, ENOMEDIUM, ...), ENODATA when it is shorter than a sector,
// ENOTSUP when it holds no FAT.
int ReadBootSector(const std::string& path, BootSector& out);

// ---- Block device geometry --------------------------------------------------------------

struct BlockGeometry {
    std::string name; // kernel name: "vda1", "loop0", "fd0"
    uint32_t logicalSectorSize = 512;
    uint64_t sizeSectors = 0; // logical sectors
    uint64_t startSector = 0; // a partition's first logical sector; 0 for a whole disk
    bool partition = false;
    bool removable = false; // sysfs `removable` (of the disk, for a partition)
    bool floppy = false;    // a diskette drive (fd*)
    // HDIO_GETGEO, when the driver answers it and the device can be opened.
    std::optional<uint16_t> heads;
    std::optional<uint16_t> sectorsPerTrack;
    std::optional<uint32_t> cylinders;
};

// The geometry of a block device node: 0, or the errno of stat (ENOENT, ...), ENOTBLK when the
// path is no block device, ENODEV when sysfs does not know it.
int QueryBlockGeometry(const std::string& devicePath, BlockGeometry& out);

// ---- The device behind a file system ------------------------------------------------

// Whether path names a block device node; its device number into rdev when asked.
bool IsBlockDevice(const std::string& path, dev_t* rdev = nullptr);

// The block device node that holds a file system ("/dev/vda1", "/dev/loop0"): its mount
// source where that is a node, else (/dev/root and the like) found from the device number of
// a directory on it. "" for a file system on no block device (tmpfs, overlay).
std::string BlockDeviceHolding(const std::string& mountSource, const std::string& dirOnIt);

} // namespace host
