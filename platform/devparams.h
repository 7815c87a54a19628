// SPDX-License-Identifier: MIT
// The device parameters of the medium in a drive, as OS/2 reads them with DosDevIOCtl
// category 8 function 0x63: the boot sector's own figures where the medium is FAT and
// readable, otherwise what the block device itself tells about its size and layout
// (platform/linux/blockdev.h reads both). A figure neither source can give stays empty;
// nothing is guessed.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/errors.h"

// OS/2 device types of the device parameter record.
constexpr uint8_t DEVTYPE_FIXED = 5;
constexpr uint8_t DEVTYPE_OTHER = 7; // diskette drives and removable media here

// The record of category 8 function 0x63, each figure present only when a source answered.
struct DeviceParams {
    std::optional<uint8_t> sectorsPerCluster;
    std::optional<uint16_t> reservedSectors;
    std::optional<uint8_t> fatCount;
    std::optional<uint16_t> rootEntries;
    std::optional<uint16_t> totalSectors;
    std::optional<uint8_t> mediaDescriptor;
    std::optional<uint32_t> sectorsPerFat;
    std::optional<uint16_t> sectorsPerTrack;
    std::optional<uint16_t> heads;
    std::optional<uint64_t> hiddenSectors;
    std::optional<uint64_t> largeSectors; // 64-bit: a disk beyond 2 TB must not wrap
    std::optional<uint32_t> cylinders;
    std::optional<uint8_t> deviceType;
};

// The block device node that holds a drive's file system ("/dev/vda1", "/dev/loop0"), found
// from the mount source or, when that names no node (/dev/root), from the device number of
// the drive's root. "" for a drive on no block device (tmpfs, network, overlay) or unmapped.
std::string BlockDeviceOfDrive(char letter);

// The device parameters of the medium at path (a block device or an image file): the FAT boot
// sector's figures where it is readable, else the block device's size, partition offset,
// geometry and kind. NO_ERROR when any figure was found; otherwise the reason (no device,
// not readable).
APIRET QueryDeviceParams(const std::string& path, DeviceParams& out);
