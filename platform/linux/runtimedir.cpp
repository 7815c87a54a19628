// SPDX-License-Identifier: MIT
#include "platform/linux/runtimedir.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// A folder of this user's (not a link: O_NOFOLLOW refused it already) that only they write.
int CheckedFolder(int fd) {
    struct stat st {};
    int err = 0;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISDIR(st.st_mode))
        err = ENOTDIR;
    else if (st.st_uid != geteuid())
        err = EPERM;
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        err = EACCES;
    if (err == 0)
        return fd;
    close(fd);
    errno = err;
    return -1;
}

int OpenFolderAt(int parentFd, const char* name) {
    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // O_NOFOLLOW | O_DIRECTORY on a link says ENOTDIR: tell a link apart.
        int err = errno;
        struct stat st {};
        if (fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            err = ELOOP;
        errno = err;
        return -1;
    }
    return CheckedFolder(fd);
}

} // namespace

int OpenPrivateFolderAt(int parentFd, const char* name) {
    if (mkdirat(parentFd, name, 0700) != 0 && errno != EEXIST)
        return -1;
    return OpenFolderAt(parentFd, name);
}

int OpenRuntimeFolder(const std::string& inRuntime, const std::string& inTmp) {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) {
        int tmp = open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (tmp < 0)
            return -1;
        int fd = OpenPrivateFolderAt(tmp, (inTmp + "-" + std::to_string(getuid())).c_str());
        int err = errno;
        close(tmp);
        errno = err;
        return fd;
    }
    int base = OpenFolderAt(AT_FDCWD, runtime);
    if (base < 0 || inRuntime.empty())
        return base;
    int fd = OpenPrivateFolderAt(base, inRuntime.c_str());
    int err = errno;
    close(base);
    errno = err;
    return fd;
}

} // namespace host
