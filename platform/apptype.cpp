// SPDX-License-Identifier: MIT
// Program types from file headers.
#include "platform/apptype.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"

namespace {

constexpr size_t kHeaderBytes = 64;

// ELF e_type values that a loader runs or maps: an executable, or a shared object (which is
// also what a position-independent executable is).
constexpr unsigned kElfExec = 2;
constexpr unsigned kElfDyn = 3;

APIRET ElfType(const unsigned char* h, size_t length, uint32_t* appType) {
    // e_ident: class at 4 (1 = 32-bit, 2 = 64-bit), data at 5 (1 = little, 2 = big endian);
    // e_type follows e_ident at 16.
    if (length < 18)
        return ERROR_BAD_FORMAT;
    if (h[4] != 1 && h[4] != 2)
        return ERROR_BAD_FORMAT;
    unsigned type;
    if (h[5] == 1)
        type = h[16] | (h[17] << 8);
    else if (h[5] == 2)
        type = (h[16] << 8) | h[17];
    else
        return ERROR_BAD_FORMAT;
    if (type != kElfExec && type != kElfDyn)
        return ERROR_BAD_FORMAT;
    *appType = FAPPTYP_32BIT;
    return NO_ERROR;
}

} // namespace

APIRET AppTypeOfHeader(const unsigned char* header, size_t length, uint32_t* appType) {
    if (length >= 4 && header[0] == 0x7F && header[1] == 'E' && header[2] == 'L' &&
        header[3] == 'F')
        return ElfType(header, length < kHeaderBytes ? length : kHeaderBytes, appType);
    if (length >= 2 && header[0] == '#' && header[1] == '!') {
        *appType = FAPPTYP_NOTSPEC;
        return NO_ERROR;
    }
    if (length >= 2 && header[0] == 'M' && header[1] == 'Z') {
        *appType = FAPPTYP_DOS;
        return NO_ERROR;
    }
    return ERROR_BAD_FORMAT;
}

APIRET QueryAppTypeAt(int dirfd, const char* name, uint32_t* appType) {
    // Only a regular file is opened: opening a device node can act on the device. The open is
    // non-blocking all the same, so an entry swapped for a FIFO cannot hold the caller, and
    // writes no access time where the owner's right allows, so a search for programs leaves
    // last-access dates be.
    struct stat before;
    if (fstatat(dirfd, name, &before, AT_SYMLINK_NOFOLLOW) != 0)
        return ApiretFromErrno(errno);
    if (!S_ISREG(before.st_mode))
        return ERROR_BAD_FORMAT;
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = openat(dirfd, name, flags | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = openat(dirfd, name, flags);
    if (fd < 0)
        return errno == ELOOP ? ERROR_BAD_FORMAT : ApiretFromErrno(errno);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int err = errno;
        close(fd);
        return ApiretFromErrno(err);
    }
    if (!S_ISREG(st.st_mode) || st.st_ino != before.st_ino || st.st_dev != before.st_dev) {
        close(fd);
        return ERROR_BAD_FORMAT;
    }
    unsigned char header[kHeaderBytes];
    ssize_t got;
    do
        got = pread(fd, header, sizeof header, 0);
    while (got < 0 && errno == EINTR);
    int err = errno;
    close(fd);
    if (got < 0)
        return ApiretFromErrno(err);
    return AppTypeOfHeader(header, static_cast<size_t>(got), appType);
}

APIRET DosQueryAppType(const std::string& os2Path, uint32_t* appType) {
    std::string host;
    APIRET rc = ResolveOs2Path(os2Path, host);
    if (rc != NO_ERROR)
        return rc;
    return QueryAppTypeAt(AT_FDCWD, host.c_str(), appType);
}
