// SPDX-License-Identifier: MIT
#include "platform/linux/safefile.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace host {

namespace {

// Replaces, creates and reads regular files in an open directory, reporting results as 0 or an
// errno value. A write goes through Prepare, which checks the target and makes a locked temporary
// file, then WriteAll, then PutInPlace, which renames it over the target. The flock on the
// temporary file is state shared with RemoveStaleTemporariesAt: a file whose lock can be taken has
// no writer left. The functions taking a host path open its parent through InParent and run the
// matching At function there.
constexpr const char* TempInfix = ".part-";
constexpr size_t TempRandom = 6;

bool ForeignOwner(const struct stat& st) {
    return st.st_uid != geteuid() && st.st_uid != 0;
}

// What stands at dirfd/name: 0 for a regular file it may replace, ENOENT for nothing, else the
// reason it must not be replaced.
int LookAt(int dirfd, const char* name, Owners owners) {
    struct stat st {};
    if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISLNK(st.st_mode))
        return ELOOP;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode))
        return EINVAL;
    if (owners == Owners::SelfOrRoot && ForeignOwner(st))
        return EPERM;
    return 0;
}

// A new temporary file beside name, locked while it is being written; created with the mode
// so that the kernel takes the umask (and a default ACL) off it.
int CreateTemporary(int dirfd, const char* name, mode_t mode, std::string& tmp, int* fd) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[TempRandom];
        if (getrandom(random, sizeof random, 0) != ssize_t(sizeof random))
            for (size_t i = 0; i < TempRandom; ++i)
                random[i] = static_cast<unsigned char>(getpid() * 31 + attempt * 7 + i);
        tmp = std::string(name) + TempInfix;
        for (unsigned char c : random)
            tmp.push_back(letters[c % (sizeof letters - 1)]);
        int f =
            openat(dirfd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (f >= 0) {
            flock(f, LOCK_EX);
            *fd = f;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// Continues after short writes and interrupted calls until every byte is written. A write that
// returns 0 ends as ENOSPC, since retrying it could loop forever.
int WriteAll(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        done += size_t(n);
    }
    return 0;
}

// Puts the written temporary file in the place of name; on failure it is removed.
int PutInPlace(int dirfd, const char* name, const std::string& tmp, int fd, bool keepOpen,
               bool durable = true) {
    int err = 0;
    // The flush comes before the rename, so that the name does not come to stand for data that has
    // not reached the disk.
    if (durable && fsync(fd) != 0)
        err = errno;
    if (!err && renameat(dirfd, tmp.c_str(), dirfd, name) != 0)
        err = errno;
    // The descriptor is closed here even with keepOpen, so after an error the caller has nothing
    // to close.
    if (err) {
        unlinkat(dirfd, tmp.c_str(), 0);
        close(fd);
        return err;
    }
    // A flock lasts as long as the open file, so with keepOpen it would otherwise stay held while
    // the caller uses the descriptor.
    flock(fd, LOCK_UN);
    if (!keepOpen && close(fd) != 0 && errno != EINTR)
        return errno;
    return 0;
}

int Prepare(int dirfd, const char* name, mode_t mode, Owners owners, std::string& tmp, int* fd) {
    int err = LookAt(dirfd, name, owners);
    if (err != 0 && err != ENOENT)
        return err;
    return CreateTemporary(dirfd, name, mode & 07777, tmp, fd);
}

} // namespace

int SafeReplaceAt(int dirfd, const char* name, const void* data, size_t size, mode_t mode,
                  bool durable, Owners owners) {
    std::string tmp;
    int fd = -1;
    if (int err = Prepare(dirfd, name, mode, owners, tmp, &fd))
        return err;
    if (int err = WriteAll(fd, static_cast<const char*>(data), size)) {
        unlinkat(dirfd, tmp.c_str(), 0);
        close(fd);
        return err;
    }
    return PutInPlace(dirfd, name, tmp, fd, false, durable);
}

int SafeCreateAt(int dirfd, const char* name, mode_t mode, int* fd, Owners owners) {
    std::string tmp;
    int f = -1;
    if (int err = Prepare(dirfd, name, mode, owners, tmp, &f))
        return err;
    if (int err = PutInPlace(dirfd, name, tmp, f, true))
        return err;
    *fd = f;
    return 0;
}

int SafeReadAt(int dirfd, const char* name, std::string& out, size_t limit, Owners owners) {
    out.clear();
    int fd = openat(dirfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st {};
    int err = 0;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (!S_ISREG(st.st_mode))
        err = EINVAL;
    else if (owners == Owners::SelfOrRoot && ForeignOwner(st))
        err = EPERM; // checked on what was opened: a file swapped in meanwhile is not read
    char chunk[8192];
    while (!err) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            err = errno;
        else if (n == 0)
            break;
        else if (out.size() + size_t(n) > limit)
            err = EFBIG;
        else
            out.append(chunk, size_t(n));
    }
    close(fd);
    return err;
}

int KeepDamagedAt(int dirfd, const char* name, const std::string& bytes) {
    std::string bad = std::string(name) + ".bad";
    // The older copies move first: .bad.1 to .bad.2, then .bad to .bad.1. The other order would
    // overwrite .bad.1 before it was kept. A missing copy is normal, hence ENOENT is passed over.
    std::string older[2] = {bad + ".1", bad + ".2"};
    // renameat moves a link as itself; the oldest copy is replaced.
    if (renameat(dirfd, older[0].c_str(), dirfd, older[1].c_str()) != 0 && errno != ENOENT)
        return errno;
    if (renameat(dirfd, bad.c_str(), dirfd, older[0].c_str()) != 0 && errno != ENOENT)
        return errno;
    return SafeReplaceAt(dirfd, bad.c_str(), bytes.data(), bytes.size(), 0600);
}

void RemoveStaleTemporariesAt(int dirfd, const char* name) {
    // Opening "." gives a separate descriptor with its own read position; closedir closes that one
    // and leaves the caller's dirfd open.
    int fd = openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return;
    }
    const std::string prefix = std::string(name) + TempInfix;
    while (dirent* e = readdir(d)) {
        // The exact length keeps out longer names that merely share the prefix. For "a.ini" the
        // prefix has 11 characters, so only names of 17 match.
        if (strlen(e->d_name) != prefix.size() + TempRandom ||
            strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0)
            continue;
        int f = openat(fd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (f < 0)
            continue;
        struct stat st {};
        // A writer holds its temporary file locked until it is renamed into place.
        if (fstat(f, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            flock(f, LOCK_EX | LOCK_NB) == 0)
            unlinkat(fd, e->d_name, 0);
        close(f);
    }
    closedir(d);
}

// "/etc/x" gives "/etc" and "x", "/x" gives "/" and "x", and a bare "x" gives "." and "x". A
// trailing slash leaves an empty name, refused with EISDIR like "." and "..". The caller closes
// the returned descriptor.
int OpenParentDirectory(const std::string& hostPath, std::string& name) {
    size_t slash = hostPath.rfind('/');
    std::string dir = slash == std::string::npos ? "."
                      : slash == 0               ? "/"
                                                 : hostPath.substr(0, slash);
    name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        errno = EISDIR;
        return -1;
    }
    return open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int CheckOwnerAt(int dirfd, const char* name) {
    struct stat st {};
    if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    return ForeignOwner(st) ? EPERM : 0;
}

int HeldFolder::Open(const std::string& hostPath) {
    int fd = open(hostPath.empty() ? "." : hostPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    Close();
    fd_ = fd;
    path_ = hostPath;
    return 0;
}

int HeldFolder::Adopt(int dirfd, const std::string& hostPath) {
    // The working directory itself is held as what it is now: it moves with every chdir.
    int fd = dirfd == AT_FDCWD ? open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)
                               : fcntl(dirfd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    Close();
    fd_ = fd;
    path_ = hostPath;
    return 0;
}

void HeldFolder::Close() {
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    path_.clear();
}

std::string HeldFolder::PathOf(const std::string& name) const {
    if (path_.empty() || path_ == ".")
        return name;
    return path_ + (path_.back() == '/' ? "" : "/") + name;
}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

namespace {

// Runs f on the opened parent and the last component. f returns its error as a value, so the close
// afterwards cannot disturb it through errno.
template <typename F> int InParent(const std::string& hostPath, F f) {
    std::string name;
    int dirfd = OpenParentDirectory(hostPath, name);
    if (dirfd < 0)
        return errno;
    int err = f(dirfd, name.c_str());
    close(dirfd);
    return err;
}

} // namespace

int SafeReplace(const std::string& hostPath, const void* data, size_t size, mode_t mode,
                bool durable) {
    return InParent(hostPath, [&](int d, const char* n) {
        return SafeReplaceAt(d, n, data, size, mode, durable);
    });
}

int SafeRead(const std::string& hostPath, std::string& out, size_t limit) {
    return InParent(hostPath, [&](int d, const char* n) { return SafeReadAt(d, n, out, limit); });
}

int KeepDamaged(const std::string& hostPath, const std::string& bytes) {
    return InParent(hostPath, [&](int d, const char* n) { return KeepDamagedAt(d, n, bytes); });
}

} // namespace host
