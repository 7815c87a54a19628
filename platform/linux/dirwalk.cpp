// SPDX-License-Identifier: MIT
#include "platform/linux/dirwalk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace host {

namespace {

constexpr size_t kListingBytes = 32 * 1024;
// O_NOFOLLOW and O_DIRECTORY make the open itself refuse a link or a file that has taken a
// directory's name. The root is opened without O_NOFOLLOW.
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

EnterHook g_enterHook = nullptr;
bool g_dotIdentityAllowed = true;

NodeId IdOf(const struct statx& sx) {
    // statx gives the device in two halves; joined with makedev they compare equal to the st_dev
    // that OtherDriveRoots takes from stat.
    return {makedev(sx.stx_dev_major, sx.stx_dev_minor), static_cast<ino_t>(sx.stx_ino)};
}

bool IsMountRoot(const struct statx& sx) {
#ifdef STATX_ATTR_MOUNT_ROOT
    // The attribute bit means something only if the mask says the kernel reports it; otherwise the
    // answer is false, and device numbers alone tell mounts apart.
    return (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
           (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
#else
    (void)sx;
    return false;
#endif
}

// The identity of an open directory: 0, or the errno.
int IdentifyOpen(int fd, struct statx& sx) {
    // With the empty path, statx describes the descriptor itself, so the identity belongs to what
    // was really opened, whatever its name leads to by now.
    if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &sx) != 0)
        return errno;
    return 0;
}

// File systems whose listing's "." carries the directory's own inode number, as statx shows
// it, and whose every file shows the one device of the file system (not so btrfs, with a
// device a subvolume, nor overlayfs and network file systems, whose numbers may be mapped).
bool DotNamesTheDirectory(int fd) {
    struct statfs fs {};
    if (fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2 and ext3 too
    case TMPFS_MAGIC:
    case XFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

} // namespace

void SetEnterHookForTest(EnterHook hook) {
    g_enterHook = hook;
}

void SetDotIdentityForTest(bool allowed) {
    g_dotIdentityAllowed = allowed;
}

DirReader::DirReader() = default;

DirReader::DirReader(int fd) {
    Reset(fd);
}

// Starts on another descriptor and keeps the buffer for reuse. The directory is not rewound:
// reading goes on from the descriptor's current offset. A negative fd gives an ended reader with
// EBADF.
void DirReader::Reset(int fd) {
    fd_ = fd;
    used_ = pos_ = 0;
    ended_ = fd < 0;
    error_ = fd < 0 ? EBADF : 0;
}

// The next block of the listing into the buffer: false at the end or on an error.
bool DirReader::Fill() {
    if (ended_)
        return false;
    if (!buffer_)
        buffer_.reset(new char[kListingBytes]);
    ssize_t n = getdents64(fd_, buffer_.get(), kListingBytes);
    if (n <= 0) {
        ended_ = true;
        error_ = n < 0 ? errno : 0;
        return false;
    }
    used_ = static_cast<size_t>(n);
    pos_ = 0;
    return true;
}

bool DirReader::Next(Listed& out) {
    for (;;) {
        if (pos_ >= used_ && !Fill())
            return false;
        const auto* e = reinterpret_cast<const struct dirent64*>(buffer_.get() + pos_);
        pos_ += e->d_reclen;
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        out.name = n;
        out.length = std::strlen(n);
        out.type = e->d_type;
        out.ino = static_cast<ino_t>(e->d_ino);
        return true;
    }
}

ino_t DirReader::ReadAhead() {
    if (pos_ < used_ || !Fill())
        return 0;
    for (size_t at = 0; at < used_;) {
        const auto* e = reinterpret_cast<const struct dirent64*>(buffer_.get() + at);
        if (e->d_name[0] == '.' && e->d_name[1] == '\0')
            return static_cast<ino_t>(e->d_ino);
        at += e->d_reclen;
    }
    return 0;
}

bool StatListed(int dirFd, const NodeId& dir, const char* name, ino_t listedIno, unsigned mask,
                struct statx& out) {
    if (statx(dirFd, name, kStatFlags, mask | STATX_INO | STATX_TYPE, &out) != 0)
        return false;
    if (listedIno != 0 && out.stx_ino != listedIno) {
        // A mount's root shows its own inode, not the one of the directory beneath it.
        const NodeId id = IdOf(out);
        // Another inode is accepted if the device differs or the entry is a mount root; the second
        // test covers a bind mount from the same file system. Otherwise the name has passed to
        // another file.
        if (id.dev == dir.dev && !IsMountRoot(out)) {
            errno = ENOENT;
            return false;
        }
    }
    return true;
}

int UnlinkListed(int dirFd, const char* name, ino_t listedIno) {
    struct statx sx {};
    if (statx(dirFd, name, kStatFlags, STATX_INO | STATX_TYPE, &sx) != 0)
        return errno;
    if (S_ISDIR(sx.stx_mode))
        return EISDIR;
    // A listedIno of 0 means that no inode is known, and the check is left out.
    if (listedIno != 0 && sx.stx_ino != listedIno)
        return ENOENT;
    return unlinkat(dirFd, name, 0) == 0 ? 0 : errno;
}

// At least two, because the root and the innermost directory both stay open.
DirChain::DirChain(size_t maxOpen) : maxOpen_(std::max<size_t>(maxOpen, 2)) {}

DirChain::~DirChain() {
    for (Level& l : levels_)
        if (l.fd >= 0)
            close(l.fd);
}

int DirChain::OpenRootAt(int dirFd, const char* path) {
    for (Level& l : levels_)
        if (l.fd >= 0)
            close(l.fd);
    levels_.clear();
    open_ = 0;
    firstOpen_ = 1;
    int fd = openat(dirFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        levels_.push_back({});
        return errno;
    }
    struct statx sx {};
    if (int err = IdentifyOpen(fd, sx)) {
        close(fd);
        levels_.push_back({});
        return err;
    }
    levels_.push_back({fd, IdOf(sx), {}});
    open_ = 1;
    dotIdentity_ = g_dotIdentityAllowed && DotNamesTheDirectory(fd);
    return 0;
}

int DirChain::Enter(const char* name, ino_t listedIno) {
    const int parent = fd();
    if (parent < 0)
        return EBADF;
    if (g_enterHook)
        g_enterHook(parent, name);
    int fd = openat(parent, name, kDirFlags);
    if (fd < 0)
        return errno == ELOOP || errno == ENOTDIR ? ENOENT : errno;
    struct statx sx {};
    if (int err = IdentifyOpen(fd, sx)) {
        close(fd);
        return err;
    }
    if (int verdict = Verdict(IdOf(sx), IsMountRoot(sx), listedIno)) {
        close(fd);
        return verdict;
    }
    return Push(fd, IdOf(sx), name);
}

int DirChain::EnterListing(const char* name, ino_t listedIno, DirReader& reader) {
    const int parent = fd();
    if (!dotIdentity_ || parent < 0) {
        const int rc = Enter(name, listedIno);
        if (rc == 0)
            reader.Reset(fd());
        return rc;
    }
    if (g_enterHook)
        g_enterHook(parent, name);
    open_how how{};
    how.flags = kDirFlags;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV | RESOLVE_BENEATH;
    const int sub = static_cast<int>(syscall(SYS_openat2, parent, name, &how, sizeof how));
    if (sub < 0) {
        if (errno == EXDEV)
            return kNotEntered; // a mount point: another file system, or a bind mount
        if (errno == ENOSYS || errno == EPERM) {
            // No openat2 here (old kernel, or a filter that refuses it): the long way from now
            // on, which also tells a refusal of the directory itself.
            dotIdentity_ = false;
            return EnterListing(name, listedIno, reader);
        }
        return errno == ELOOP || errno == ENOTDIR ? ENOENT : errno;
    }
    reader.Reset(sub);
    NodeId id{levels_.back().id.dev, reader.ReadAhead()};
    bool mountRoot = false;
    if (id.ino == 0) {
        // "." was not in the first block (a large directory, or a read cut short): asked.
        struct statx sx {};
        if (int err = IdentifyOpen(sub, sx)) {
            close(sub);
            reader.Reset(-1);
            return err;
        }
        id = IdOf(sx);
        mountRoot = IsMountRoot(sx);
    }
    if (int verdict = Verdict(id, mountRoot, listedIno)) {
        close(sub);
        reader.Reset(-1);
        return verdict;
    }
    return Push(sub, id, name);
}

// Whether a directory opened below the innermost one may be entered: 0, kNotEntered or ENOENT.
int DirChain::Verdict(const NodeId& id, bool mountRoot, ino_t listedIno) const {
    if (id.dev != levels_.back().id.dev || mountRoot ||
        std::find(excluded_.begin(), excluded_.end(), id) != excluded_.end())
        return kNotEntered;
    if (listedIno != 0 && id.ino != listedIno)
        return ENOENT; // another directory took the listed one's name
    return 0;
}

int DirChain::Push(int fd, const NodeId& id, const char* name) {
    levels_.push_back({fd, id, name});
    ++open_;
    // Past the bound the outermost open level but the root gives its descriptor back.
    if (open_ > maxOpen_ && firstOpen_ < levels_.size() - 1) {
        close(levels_[firstOpen_].fd);
        levels_[firstOpen_].fd = -1;
        ++firstOpen_;
        --open_;
    }
    return 0;
}

// Opens `level` again from the nearest open level above it, name by name, each checked
// against the inode it had.
int DirChain::Reopen(size_t level) {
    // Ends with levels_[from - 1] as the nearest open ancestor, the starting point for the names
    // from `from` to `level`.
    size_t from = level;
    while (from > 0 && levels_[from - 1].fd < 0)
        --from;
    // levels_[from - 1] is open (the root always is, unless it failed to open)
    if (from == 0 || levels_[from - 1].fd < 0)
        return EBADF;
    int at = levels_[from - 1].fd;
    int fd = -1;
    for (size_t k = from; k <= level; ++k) {
        fd = openat(at, levels_[k].name.c_str(), kDirFlags);
        // Intermediate descriptors are closed once the next level has been tried; the ancestor's
        // belongs to its own level and stays open. Only the last one opened is stored.
        if (at != levels_[from - 1].fd)
            close(at);
        if (fd < 0)
            return errno;
        struct statx sx {};
        if (int err = IdentifyOpen(fd, sx)) {
            close(fd);
            return err;
        }
        if (!(IdOf(sx) == levels_[k].id)) {
            close(fd);
            return ENOENT;
        }
        at = fd;
    }
    levels_[level].fd = fd;
    return 0;
}

int DirChain::Leave() {
    if (levels_.size() <= 1)
        return 0;
    // The child is taken off the chain but its descriptor stays open for now, as ".." is looked up
    // through it.
    Level inner = std::move(levels_.back());
    levels_.pop_back();
    const size_t parent = levels_.size() - 1;
    int err = 0;
    if (levels_[parent].fd < 0) {
        // Its descriptor was given back on the way down: ".." of the child leads to it, unless
        // the child was moved meanwhile; then the names from above do.
        int fd = inner.fd >= 0 ? openat(inner.fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        struct statx sx {};
        if (fd >= 0 && (IdentifyOpen(fd, sx) != 0 || !(IdOf(sx) == levels_[parent].id))) {
            close(fd);
            fd = -1;
        }
        if (fd >= 0)
            levels_[parent].fd = fd;
        else
            err = Reopen(parent);
        // Counts the parent only if one of the two ways worked. On failure its fd stays -1, which
        // TreeWalk::Next reports as a Skip.
        if (levels_[parent].fd >= 0)
            ++open_;
        if (firstOpen_ > parent)
            firstOpen_ = parent;
    }
    if (inner.fd >= 0) {
        close(inner.fd);
        --open_;
    }
    return err;
}

TreeWalk::TreeWalk(size_t maxOpen) : chain_(maxOpen) {}

void TreeWalk::EnterLater(const Listed& e) {
    Pending& p = pending_[depth()];
    // The offset is taken before the name is appended: "bin" and "etc" get 0 and 4. Offsets stay
    // valid when the string grows, where pointers would not.
    p.subdirs.emplace_back(static_cast<uint32_t>(p.names.size()), e.ino);
    p.names.append(e.name, e.length);
    p.names.push_back('\0');
}

void TreeWalk::DropSubdirs() {
    Pending& p = pending_[depth()];
    p.subdirs.clear();
    p.names.clear();
    p.next = 0;
}

bool TreeWalk::IsDirectory(const Listed& e) const {
    // A link has a type of its own in the listing, so a link to a directory is not one here.
    if (e.type != DT_UNKNOWN)
        return e.type == DT_DIR;
    struct statx sx {};
    return statx(chain_.fd(), e.name, kStatFlags, STATX_TYPE, &sx) == 0 && S_ISDIR(sx.stx_mode);
}

TreeWalk::Step TreeWalk::Next() {
    if (!started_) {
        started_ = true;
        if (chain_.fd() < 0)
            return End;
        pending_.resize(1);
        pending_[0] = Pending();
        name_.clear();
        reader_.Reset(chain_.fd());
        return Visit;
    }
    for (;;) {
        if (chain_.fd() < 0) {
            // A directory whose descriptor could not be had back on the way up (it was moved
            // or removed): the rest of its subdirectories are out of reach.
            name_ = chain_.name(depth());
            error_ = ENOENT;
            chain_.Leave();
            return Skip;
        }
        Pending& p = pending_[depth()];
        if (p.next < p.subdirs.size()) {
            const auto& [offset, ino] = p.subdirs[p.next++];
            const char* sub = p.names.c_str() + offset;
            int rc = chain_.EnterListing(sub, ino, reader_);
            if (rc == DirChain::kNotEntered)
                continue;
            name_ = sub;
            if (rc != 0) {
                error_ = rc;
                return Skip;
            }
            if (pending_.size() <= depth())
                pending_.resize(depth() + 1);
            Pending& fresh = pending_[depth()];
            fresh.names.clear();
            fresh.subdirs.clear();
            fresh.next = 0;
            return Visit;
        }
        if (depth() == 0)
            return End;
        std::string left = chain_.name(depth());
        if (chain_.Leave() != 0)
            continue; // reported at the top as the directory that was lost
        if (leaves_) {
            name_ = std::move(left);
            return Leave;
        }
    }
}

} // namespace host
