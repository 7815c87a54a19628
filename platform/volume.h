// SPDX-License-Identifier: MIT
// Writing a volume label (DosSetFSInfo at level FSIL_VOLSER) through the file system's own
// label call, FS_IOC_SETFSLABEL (ext4, btrfs, xfs, f2fs...). FAT has no such call in Linux:
// its label lives in the boot sector and the root directory, which only a tool on the
// unmounted device may rewrite, so a FAT drive answers ERROR_NOT_SUPPORTED, as does any file
// system without the call. The label belongs to a whole file system: a drive whose root is not
// the root of its file system (a directory, or a bind mount of one) is refused the same way,
// so that the label of the file system around it is never changed.
#pragma once
#include <cstdint>

#include "platform/errors.h"

constexpr APIRET ERROR_LABEL_TOO_LONG = 154;

// OS/2's VOLUMELABEL: a length byte, the label and its terminating zero.
#pragma pack(push, 1)
struct VOLUMELABEL {
    uint8_t cch = 0;
    char szVolLabel[12] = {};
};
#pragma pack(pop)
static_assert(sizeof(VOLUMELABEL) == 13);

// driveNumber 1 = A: ... 26 = Z:, 0 = the current drive; level FSIL_VOLSER; buffer a
// VOLUMELABEL (an empty label removes the label). ERROR_INVALID_LEVEL, ERROR_INVALID_PARAMETER
// (no buffer, or a buffer smaller than its length byte says), ERROR_LABEL_TOO_LONG (more than
// 11 characters), ERROR_INVALID_DRIVE, ERROR_NOT_READY (the drive's root is gone),
// ERROR_NOT_SUPPORTED (see above), ERROR_ACCESS_DENIED (the caller may not relabel),
// ERROR_WRITE_PROTECT (mounted read-only).
APIRET DosSetFSInfo(uint32_t driveNumber, uint32_t level, const void* buffer, uint32_t size);
