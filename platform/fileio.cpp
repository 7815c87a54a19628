// SPDX-License-Identifier: MIT
// DosOpen / DosRead / DosWrite / DosClose, and the test whether another process has a file
// open, which stands in for OS/2's share modes.
//
// The test first tries a lease: the kernel grants a write lease only when nobody else has the
// file open, a read lease only when nobody has it open for writing. Where no lease can be
// taken (a file of another owner without CAP_LEASE, a file system without leases, anything but
// a regular file), the open files of the other processes are looked up in /proc.
#include "platform/fileio.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "platform/fileinfo.h"
#include "platform/linux/procfds.h"
#include "platform/linux/procpid.h"
#include "platform/paths.h"

namespace {

struct OpenFile {
    dev_t dev;
    ino_t ino;
    pid_t pid;
    int fd;
    bool operator<(const OpenFile& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

std::mutex g_snapshotLock;
std::vector<OpenFile> g_snapshot; // sorted by (dev, ino)
std::chrono::steady_clock::time_point g_snapshotTime;
pid_t g_snapshotPid = 0; // a forked child must not answer with its parent's view

// Every open file of the processes in /proc but `skip` (onlySkip: of `skip` alone).
std::vector<OpenFile> ScanOpenFiles(pid_t skip, bool onlySkip) {
    std::vector<host::OpenFd> fds;
    if (onlySkip) {
        host::AppendProcessFds(skip, fds);
    } else {
        for (pid_t pid : host::ProcessIds())
            if (pid != skip)
                host::AppendProcessFds(pid, fds); // gone, or not ours to read: nothing
    }
    std::vector<OpenFile> files;
    files.reserve(fds.size());
    for (const host::OpenFd& f : fds)
        files.push_back(OpenFile{f.dev, f.ino, f.pid, f.fd});
    std::sort(files.begin(), files.end());
    return files;
}

bool AnyIn(const std::vector<OpenFile>& files, dev_t dev, ino_t ino, bool writersOnly) {
    OpenFile key{dev, ino, 0, 0};
    auto range = std::equal_range(files.begin(), files.end(), key);
    for (auto it = range.first; it != range.second; ++it)
        if (!writersOnly || host::FdOpenForWriting(it->pid, it->fd))
            return true;
    return false;
}

enum class Lease { Free, Held, Impossible };

// A lease taken and given back at once. dev/ino receive the file's identity when it is known.
// Only a regular file is opened: opening a device may act on it (a tape rewinds, a watchdog
// arms, a serial line waits for its carrier) and a FIFO would wait for its other end.
Lease ProbeByLease(int dirfd, const char* name, bool writersOnly, struct stat& st) {
    if (fstatat(dirfd, name, &st, 0) != 0 || !S_ISREG(st.st_mode))
        return Lease::Impossible;
    const struct stat looked = st;
    int fd = openat(dirfd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Somebody holds a lease on it (and so has it open) and would have to give it up.
        if (errno == EWOULDBLOCK)
            return Lease::Held;
        return Lease::Impossible;
    }
    Lease result = Lease::Impossible;
    // The entry may have been replaced by something else between the look and the open.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == looked.st_dev &&
        st.st_ino == looked.st_ino) {
        if (fcntl(fd, F_SETLEASE, writersOnly ? F_RDLCK : F_WRLCK) == 0) {
            fcntl(fd, F_SETLEASE, F_UNLCK);
            result = Lease::Free;
        } else if (errno == EAGAIN) {
            result = Lease::Held;
        }
    }
    close(fd);
    return result;
}

} // namespace

bool OpenElsewhereInProc(dev_t dev, ino_t ino, bool writersOnly, unsigned maxAgeMs) {
    std::lock_guard<std::mutex> lock(g_snapshotLock);
    auto now = std::chrono::steady_clock::now();
    const pid_t self = getpid();
    if (g_snapshotPid != self || now - g_snapshotTime > std::chrono::milliseconds(maxAgeMs)) {
        g_snapshot = ScanOpenFiles(self, false);
        g_snapshotTime = now;
        g_snapshotPid = self;
    }
    return AnyIn(g_snapshot, dev, ino, writersOnly);
}

bool IsOpenElsewhereAt(int dirfd, const char* name, bool writersOnly) {
    struct stat st {};
    switch (ProbeByLease(dirfd, name, writersOnly, st)) {
    case Lease::Free:
        return false;
    case Lease::Held: {
        // The lease also minds this process's own other opens and mappings (its executable):
        // only when it has none is the holder somebody else for certain.
        if (st.st_ino == 0)
            return true;
        std::vector<OpenFile> own = ScanOpenFiles(getpid(), true);
        if (!AnyIn(own, st.st_dev, st.st_ino, writersOnly) &&
            !host::MapsFileHere(st.st_dev, st.st_ino))
            return true;
        return OpenElsewhereInProc(st.st_dev, st.st_ino, writersOnly, 0);
    }
    case Lease::Impossible:
        break;
    }
    if (st.st_ino == 0 && fstatat(dirfd, name, &st, 0) != 0)
        return false;
    return OpenElsewhereInProc(st.st_dev, st.st_ino, writersOnly);
}

bool SeesEveryOpenFile() {
    const std::vector<pid_t> pids = host::ProcessIds();
    if (pids.empty())
        return false; // /proc cannot be listed
    const pid_t self = getpid();
    for (pid_t pid : pids)
        if (pid != self && !host::CanListFds(pid) && errno != ENOENT && errno != ESRCH)
            return false; // not ours to read; one that has gone hides nothing
    return true;
}

bool IsOpenElsewhere(const std::string& hostPath) {
    return IsOpenElsewhereAt(AT_FDCWD, hostPath.c_str(), false);
}

bool IsOpenForWriteElsewhere(const std::string& hostPath) {
    return IsOpenElsewhereAt(AT_FDCWD, hostPath.c_str(), true);
}

APIRET DosOpen(const std::string& os2Path, HFILE* phf, uint32_t* action, uint64_t initialSize,
               uint32_t attribute, uint32_t openFlags, uint32_t openMode) {
    if (!phf)
        return ERROR_INVALID_PARAMETER;
    const uint32_t access = openMode & 0x7;
    const uint32_t share = openMode & 0x70;
    const uint32_t ifExists = openFlags & 0x0F;
    const uint32_t ifNew = openFlags & 0xF0;
    if (access > OPEN_ACCESS_READWRITE || share < OPEN_SHARE_DENYREADWRITE ||
        share > OPEN_SHARE_DENYNONE || ifExists > OPEN_ACTION_REPLACE_IF_EXISTS ||
        (ifNew != OPEN_ACTION_FAIL_IF_NEW && ifNew != OPEN_ACTION_CREATE_IF_NEW) ||
        (ifExists == OPEN_ACTION_FAIL_IF_EXISTS && ifNew == OPEN_ACTION_FAIL_IF_NEW) ||
        (attribute & ~uint32_t{FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED}))
        return ERROR_INVALID_PARAMETER;
    if (initialSize > static_cast<uint64_t>(INT64_MAX))
        return ERROR_INVALID_PARAMETER;

    ResolvedPath r;
    if (APIRET rc = ResolveOs2PathAt(os2Path, r))
        return rc;
    const int dirfd = r.dirFd;
    const char* name = r.name.c_str();
    const int accessFlag = access == OPEN_ACCESS_READONLY    ? O_RDONLY
                           : access == OPEN_ACCESS_WRITEONLY ? O_WRONLY
                                                             : O_RDWR;
    const int base = accessFlag | O_NOCTTY | O_CLOEXEC;
    const bool writes = access != OPEN_ACCESS_READONLY || ifExists == OPEN_ACTION_REPLACE_IF_EXISTS;

    // A file that appears or vanishes between the look and the open is looked at again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        struct stat st {};
        if (fstatat(dirfd, name, &st, 0) == 0) {
            if (S_ISDIR(st.st_mode))
                return ERROR_ACCESS_DENIED;
            if (ifExists == OPEN_ACTION_FAIL_IF_EXISTS)
                return ERROR_OPEN_FAILED;
            if (writes && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
                return ERROR_ACCESS_DENIED; // read-only
            if (share != OPEN_SHARE_DENYNONE &&
                IsOpenElsewhereAt(dirfd, name, share == OPEN_SHARE_DENYWRITE))
                return ERROR_SHARING_VIOLATION;
            const bool replace = ifExists == OPEN_ACTION_REPLACE_IF_EXISTS;
            int flags = base | (replace && S_ISREG(st.st_mode) ? O_TRUNC : 0);
            if (S_ISFIFO(st.st_mode))
                flags |= O_NONBLOCK; // never wait here for the other end
            int fd = openat(dirfd, name, flags);
            if (fd < 0) {
                if (errno == ENOENT)
                    continue;
                return ApiretFromErrno(errno);
            }
            if (flags & O_NONBLOCK)
                fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            if (replace && initialSize > 0 && ftruncate(fd, static_cast<off_t>(initialSize)) != 0) {
                APIRET rc = ApiretFromErrno(errno);
                close(fd);
                return rc;
            }
            *phf = fd;
            if (action)
                *action = replace ? FILE_TRUNCATED : FILE_EXISTED;
            return NO_ERROR;
        }
        if (errno != ENOENT)
            return ApiretFromPathErrno(errno);
        struct stat lst {};
        const bool danglingLink = fstatat(dirfd, name, &lst, AT_SYMLINK_NOFOLLOW) == 0;
        if (ifNew == OPEN_ACTION_FAIL_IF_NEW)
            return danglingLink ? ERROR_FILE_NOT_FOUND : ERROR_OPEN_FAILED;
        if (danglingLink)
            return ERROR_ACCESS_DENIED; // never create a file through a link
        const mode_t mode = (attribute & FILE_READONLY) ? 0444 : 0666;
        int fd = openat(dirfd, name, base | O_CREAT | O_EXCL, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return ApiretFromPathErrno(errno);
        }
        if (initialSize > 0 && ftruncate(fd, static_cast<off_t>(initialSize)) != 0) {
            APIRET rc = ApiretFromErrno(errno);
            close(fd);
            unlinkat(dirfd, name, 0);
            return rc;
        }
        if (uint32_t dos = attribute & (FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED)) {
            // Kept where the file system can; the file itself is made either way.
            char text[16];
            int len = std::snprintf(text, sizeof text, "0x%x", dos);
            fsetxattr(fd, "user.DOSATTRIB", text, static_cast<size_t>(len), 0);
        }
        *phf = fd;
        if (action)
            *action = FILE_CREATED;
        return NO_ERROR;
    }
    return ERROR_OPEN_FAILED;
}

APIRET DosRead(HFILE hf, void* buffer, uint32_t length, uint32_t* actual) {
    if (actual)
        *actual = 0;
    if (!buffer && length)
        return ERROR_INVALID_PARAMETER;
    for (;;) {
        ssize_t n = read(hf, buffer, length);
        if (n >= 0) {
            if (actual)
                *actual = static_cast<uint32_t>(n);
            return NO_ERROR;
        }
        if (errno != EINTR)
            return ApiretFromErrno(errno);
    }
}

APIRET DosWrite(HFILE hf, const void* buffer, uint32_t length, uint32_t* actual) {
    if (actual)
        *actual = 0;
    if (!buffer && length)
        return ERROR_INVALID_PARAMETER;
    const char* p = static_cast<const char*>(buffer);
    uint32_t done = 0;
    while (done < length) {
        ssize_t n = write(hf, p + done, length - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (actual)
                *actual = done;
            return ApiretFromErrno(errno);
        }
        done += static_cast<uint32_t>(n);
    }
    if (actual)
        *actual = done;
    return NO_ERROR;
}

APIRET DosClose(HFILE hf) {
    if (hf < 0)
        return ERROR_INVALID_HANDLE;
    // Linux releases the descriptor even when close is interrupted.
    if (close(hf) != 0 && errno != EINTR)
        return ApiretFromErrno(errno);
    return NO_ERROR;
}
