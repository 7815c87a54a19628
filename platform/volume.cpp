// SPDX-License-Identifier: MIT
#include "platform/volume.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/drives.h"
#include "platform/fsinfo.h"
#include "platform/linux/mountinfo.h"
#include "platform/paths.h"

namespace {

// The file system's root directory field of a mount in /proc/self/mountinfo ("/" when the
// mount shows the whole file system); empty when the mount is not listed.
std::string MountRootOf(uint64_t mountId) {
    // An id that is not found gives an empty string, which never equals "/", so the caller treats
    // an unlisted mount as not being a whole file system.
    for (const host::Mount& m : host::ReadMountTable())
        if (m.id == mountId)
            return m.root;
    return {};
}

// True when the directory is the root of a whole file system.
bool IsFileSystemRoot(int fd) {
    struct statx stx {};
    // AT_EMPTY_PATH makes statx describe fd itself. The attributes mask tells whether the
    // mount-root bit is reported at all; without that, a clear bit would mean nothing.
    if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &stx) != 0 || !(stx.stx_mask & STATX_MNT_ID) ||
        !(stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) ||
        !(stx.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return false;
    // A bind mount of a subdirectory is a mount root too, but its root field is that subdirectory,
    // so it is refused here.
    return MountRootOf(stx.stx_mnt_id) == "/";
}

// Errors with a particular meaning for the label request are mapped here; the rest go to the
// general table.
APIRET LabelErrno(int err) {
    switch (err) {
    case ENOTTY:
    case EOPNOTSUPP:
    case ENOSYS:
        return ERROR_NOT_SUPPORTED;
    case EPERM:
    case EACCES:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    default:
        return ApiretFromErrno(err);
    }
}

} // namespace

APIRET DosSetFSInfo(uint32_t driveNumber, uint32_t level, const void* buffer, uint32_t size) {
    if (level != FSIL_VOLSER)
        return ERROR_INVALID_LEVEL;
    if (!buffer || size < 1)
        return ERROR_INVALID_PARAMETER;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    // The first byte is the length: 04 followed by "DATA" needs a size of at least 5.
    uint32_t cch = bytes[0];
    if (cch > 11)
        return ERROR_LABEL_TOO_LONG;
    if (size < 1 + cch)
        return ERROR_INVALID_PARAMETER;
    // The zero fill supplies the terminating NUL, which strlen below and the ioctl need.
    char label[FSLABEL_MAX] = {};
    std::memcpy(label, bytes + 1, cch);
    if (std::strlen(label) != cch)
        return ERROR_INVALID_PARAMETER; // a NUL inside the label

    // Drive 0 stands for the current drive, whose number replaces it before the range check.
    if (driveNumber == 0) {
        uint32_t map = 0;
        if (DosQueryCurrentDisk(&driveNumber, &map) != NO_ERROR)
            return ERROR_INVALID_DRIVE;
    }
    if (driveNumber < 1 || driveNumber > 26)
        return ERROR_INVALID_DRIVE;
    const DriveInfo* d = DriveOf(static_cast<char>('A' + driveNumber - 1));
    if (!d)
        return ERROR_INVALID_DRIVE;
    if (d->realRoot.empty())
        return ERROR_NOT_READY;
    // The check and the ioctl share this descriptor, so both act on the same directory even if the
    // path is remounted in between.
    int fd = open(d->realRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return ERROR_NOT_READY;
    APIRET rc = NO_ERROR;
    if (!IsFileSystemRoot(fd))
        rc = ERROR_NOT_SUPPORTED;
    else if (ioctl(fd, FS_IOC_SETFSLABEL, label) != 0)
        rc = LabelErrno(errno);
    // Closed only after errno has been translated, since close may overwrite it.
    close(fd);
    return rc;
}
