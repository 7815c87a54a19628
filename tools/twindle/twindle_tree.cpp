// SPDX-License-Identifier: MIT
#include "tools/twindle/twindle_tree.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/drives.h"
#include "platform/fileinfo.h"
#include "platform/wildcard.h"
#include "tools/twindle/twindle_names.h"

namespace twindle {

namespace {

std::string_view NameOf(const Tree& tree, const Collected& f) {
    return {tree.names.data() + f.name, f.length};
}

// A slot of the table of first copies: one more than the index of the first file of a name,
// and its name's hash, so that a probe reads the file itself only when the hashes agree. An
// empty slot is 0, as fresh memory is.
constexpr uint64_t kEmpty = 0;
uint64_t SlotOf(const Collected& f, uint32_t index) {
    return (uint64_t{f.hash} << 32) | (uint64_t{index} + 1);
}
uint32_t IndexIn(uint64_t slot) {
    return static_cast<uint32_t>(slot - 1);
}

// Room in the table for `more` names, kept at most half full.
void Reserve(Tree& tree, size_t more) {
    if ((tree.groups + more) * 2 <= tree.slots.size())
        return;
    size_t capacity = tree.slots.empty() ? 1024 : tree.slots.size() * 2;
    while ((tree.groups + more) * 2 > capacity)
        capacity *= 2;
    tree.slots.AssignZeros(capacity);
    const size_t mask = capacity - 1;
    for (uint32_t i = 0; i < tree.collected.size(); ++i) {
        const Collected& f = tree.collected[i];
        if (!f.first)
            continue;
        size_t pos = f.hash & mask;
        while (tree.slots[pos] != kEmpty)
            pos = (pos + 1) & mask;
        tree.slots[pos] = SlotOf(f, i);
    }
}

// The first file collected under the folded name of `f` (index `self`), or `self` when there
// was none (it is then entered as the first; the table has room, see Reserve).
uint32_t GroupOf(Tree& tree, uint32_t self) {
    const Collected& f = tree.collected[self];
    const std::string_view name = NameOf(tree, f);
    const size_t mask = tree.slots.size() - 1;
    const uint64_t tag = uint64_t{f.hash} << 32;
    for (size_t pos = f.hash & mask;; pos = (pos + 1) & mask) {
        const uint64_t slot = tree.slots[pos];
        if (slot == kEmpty) {
            tree.slots[pos] = SlotOf(f, self);
            ++tree.groups;
            return self;
        }
        if ((slot & 0xFFFFFFFF00000000ull) != tag)
            continue;
        const uint32_t g = IndexIn(slot);
        const Collected& first = tree.collected[g];
        if (SameFoldedName(NameOf(tree, first), name))
            return g;
    }
}

// Size, last write and attributes of a collected file in its open directory `fd`, into
// Tree::files.
void Examine(Tree& tree, uint32_t index, int fd) {
    Collected& f = tree.collected[index];
    struct statx sx {};
    const char* name = tree.names.data() + f.name;
    if (!host::StatListed(fd, tree.dirs[f.dir].id, name, f.ino,
                          STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME, sx) ||
        S_ISDIR(sx.stx_mode)) {
        f.state = Collected::Gone; // gone since the listing
        return;
    }
    FileStatus st;
    StatusFromStatx(sx, st);
    if (S_ISREG(sx.stx_mode))
        st.attrFile |= ReadDosAttrib(fd, name);
    FileNode& n = tree.files.emplace_back();
    n.name.assign(name, f.length);
    n.size = st.cbFile;
    n.date = st.fdateLastWrite;
    n.attributes = st.attrFile;
    n.dir = f.dir;
    n.ino = f.ino;
    tree.readAt.push_back(index);
    f.state = Collected::Read;
}

// The directory chain of the second pass: brought to a directory of the tree by the shortest
// way from where it stands, each step checked against the directory the walk saw.
class Chain {
  public:
    explicit Chain(const Tree& tree) : tree_(tree) {}
    // The open directory `dir`, or -1 when it is no longer the one walked.
    int Reach(uint32_t dir) {
        path_.clear();
        uint32_t d = dir;
        bool fromRoot = false;
        for (;;) {
            const DirNode& n = tree_.dirs[d];
            if (n.depth < dirs_.size() && dirs_[n.depth] == d)
                break;
            if (n.parent == kNoParent) {
                fromRoot = true;
                break;
            }
            path_.push_back(d);
            d = n.parent;
        }
        if (fromRoot) {
            dirs_.clear();
            const DirNode& root = tree_.dirs[d];
            const DriveInfo* drive = DriveOf(root.drive);
            if (!drive || chain_.OpenRoot(drive->realRoot) != 0 || !(chain_.id() == root.id))
                return -1;
            dirs_.push_back(d);
        } else {
            const uint32_t depth = tree_.dirs[d].depth;
            while (dirs_.size() > depth + 1) {
                chain_.Leave();
                dirs_.pop_back();
            }
            if (chain_.fd() < 0)
                return -1;
        }
        for (auto it = path_.rbegin(); it != path_.rend(); ++it) {
            const DirNode& n = tree_.dirs[*it];
            if (chain_.Enter(NameOf(tree_, n), n.id.ino) != 0)
                return -1;
            dirs_.push_back(*it);
        }
        return chain_.fd();
    }

  private:
    const Tree& tree_;
    host::DirChain chain_;
    std::vector<uint32_t> dirs_; // the DirNode at each level of the chain
    std::vector<uint32_t> path_;
};

// The second pass's way back to a directory: one openat2 of its path below its drive's root
// (checked against the root walked) that follows no link and crosses no mount. Where the kernel
// has no openat2 or the path is too long for one call, the chain above, name by name.
class Revisit {
  public:
    explicit Revisit(const Tree& tree) : tree_(tree), chain_(tree) {}
    ~Revisit() {
        CloseCurrent();
        for (const Root& r : roots_)
            if (r.fd >= 0)
                close(r.fd);
    }
    Revisit(const Revisit&) = delete;
    Revisit& operator=(const Revisit&) = delete;

    int Reach(uint32_t dir) {
        CloseCurrent();
        if (direct_) {
            const int fd = Direct(dir);
            if (fd != kUseChain)
                return fd;
        }
        return chain_.Reach(dir);
    }

  private:
    static constexpr int kUseChain = -2;
    struct Root {
        uint32_t dir;
        int fd;
    };

    void CloseCurrent() {
        if (current_ >= 0)
            close(current_);
        current_ = -1;
    }

    // The root directory of `dir`'s drive, opened once and checked.
    int RootOf(uint32_t dir, uint32_t& root) {
        root = dir;
        while (tree_.dirs[root].parent != kNoParent)
            root = tree_.dirs[root].parent;
        for (const Root& r : roots_)
            if (r.dir == root)
                return r.fd;
        int fd = -1;
        const DriveInfo* drive = DriveOf(tree_.dirs[root].drive);
        if (drive && !drive->realRoot.empty()) {
            fd = open(drive->realRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0 && !IsWalked(fd, root)) {
                close(fd);
                fd = -1;
            }
        }
        roots_.push_back({root, fd});
        return fd;
    }

    bool IsWalked(int fd, uint32_t dir) const {
        struct statx sx {};
        return statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO, &sx) == 0 &&
               host::NodeId{makedev(sx.stx_dev_major, sx.stx_dev_minor),
                            static_cast<ino_t>(sx.stx_ino)} == tree_.dirs[dir].id;
    }

    int Direct(uint32_t dir) {
        uint32_t root;
        const int rootFd = RootOf(dir, root);
        if (rootFd < 0)
            return -1;
        if (dir == root)
            return rootFd;
        path_.clear();
        for (uint32_t d = dir; d != root; d = tree_.dirs[d].parent) {
            const std::string_view name = NameViewOf(tree_, tree_.dirs[d]);
            path_.insert(path_.end(), name.rbegin(), name.rend());
            path_.push_back('/');
        }
        path_.pop_back();
        std::reverse(path_.begin(), path_.end());
        if (path_.size() >= PATH_MAX)
            return kUseChain;
        path_.push_back('\0');
        open_how how{};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve =
            RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_NO_XDEV | RESOLVE_BENEATH;
        const int fd =
            static_cast<int>(syscall(SYS_openat2, rootFd, path_.data(), &how, sizeof how));
        if (fd < 0) {
            if (errno == ENOSYS || errno == EPERM || errno == E2BIG || errno == ENAMETOOLONG) {
                direct_ = errno == ENAMETOOLONG; // else no openat2 here: the chain from now on
                return kUseChain;
            }
            return -1; // gone, or a link or a mount where the walk saw a directory
        }
        // Not asked again whether this is the directory walked: every file is looked at only
        // when its name still names the inode listed (host::StatListed).
        current_ = fd;
        return fd;
    }

    const Tree& tree_;
    Chain chain_;
    std::vector<Root> roots_;
    std::vector<char> path_;
    int current_ = -1;
    bool direct_ = true;
};

} // namespace

bool ScanDrive(Tree& tree, char drive, const std::string& pattern) {
    const DriveInfo* d = DriveOf(drive);
    if (!d || d->realRoot.empty())
        return false;
    host::TreeWalk walk;
    if (walk.Open(d->realRoot) != 0)
        return false;
    walk.Exclude(OtherDriveRoots(drive));
    const bool matchAll = pattern == "*" || pattern == "*.*";
    // The DirNode of the directory at each depth.
    std::vector<uint32_t> at;
    for (host::TreeWalk::Step s; (s = walk.Next()) != host::TreeWalk::End;) {
        if (s != host::TreeWalk::Visit)
            continue; // a directory that cannot be entered is left out
        const uint32_t depth = static_cast<uint32_t>(walk.depth());
        DirNode node;
        node.drive = drive;
        node.parent = depth == 0 ? kNoParent : at[depth - 1];
        node.depth = depth;
        node.name = static_cast<uint32_t>(tree.dirNames.size());
        node.length = static_cast<uint16_t>(walk.name().size());
        tree.dirNames.append(walk.name().c_str(), walk.name().size() + 1); // with its NUL
        node.id = walk.id();
        tree.dirs.push_back(node);
        const uint32_t dir = static_cast<uint32_t>(tree.dirs.size() - 1);
        at.resize(depth + 1);
        at[depth] = dir;
        const int fd = walk.fd();
        const uint32_t begin = static_cast<uint32_t>(tree.collected.size());
        for (host::Listed e; walk.NextEntry(e);) {
            if (walk.IsDirectory(e)) {
                if (e.name[0] != '.')
                    walk.EnterLater(e);
                continue;
            }
            if (!matchAll && !WildcardMatch(pattern, {e.name, e.length}))
                continue;
            Collected& f = tree.collected.emplace_back();
            f.name = static_cast<uint32_t>(tree.names.size());
            f.length = static_cast<uint16_t>(e.length);
            tree.names.append(e.name, e.length + 1); // with its NUL
            f.dir = dir;
            f.ino = e.ino;
            const uint64_t h = FoldedNameHash({e.name, e.length});
            f.hash = static_cast<uint32_t>(h ^ (h >> 32));
        }
        // The directory's names are looked up together, their slots asked for first: the
        // table is far larger than a cache, and the lookups then wait for memory side by side.
        const uint32_t end = static_cast<uint32_t>(tree.collected.size());
        Reserve(tree, end - begin);
        const size_t mask = tree.slots.size() - 1;
        for (uint32_t i = begin; i < end; ++i)
            __builtin_prefetch(&tree.slots[tree.collected[i].hash & mask]);
        for (uint32_t self = begin; self < end; ++self) {
            const uint32_t group = GroupOf(tree, self);
            if (group == self) {
                tree.collected[self].first = true;
                continue;
            }
            // A name seen before: this copy is examined now, while its directory is open, and
            // so is the first copy where it lies here too; elsewhere it waits for the second
            // pass.
            Collected& first = tree.collected[group];
            if (first.state == Collected::Alone) {
                if (first.dir == dir)
                    Examine(tree, group, fd);
                else
                    first.state = Collected::Due;
            }
            Examine(tree, self, fd);
        }
    }
    return true;
}

void ExamineTwins(Tree& tree) {
    Revisit revisit(tree);
    // The files of a directory lie together in walk order, and directories in walk order: each
    // directory with a first copy left to examine is opened once.
    for (size_t start = 0; start < tree.collected.size();) {
        const uint32_t dir = tree.collected[start].dir;
        size_t end = start;
        bool any = false;
        for (; end < tree.collected.size() && tree.collected[end].dir == dir; ++end)
            any = any || tree.collected[end].state == Collected::Due;
        const int fd = any ? revisit.Reach(dir) : -1;
        for (size_t i = start; i < end; ++i) {
            Collected& f = tree.collected[i];
            if (f.state != Collected::Due)
                continue;
            if (fd >= 0)
                Examine(tree, static_cast<uint32_t>(i), fd);
            else
                f.state = Collected::Gone;
        }
        start = end;
    }
    // The files were read in the order their copies turned up: back to walk order.
    std::vector<uint32_t> order(tree.files.size());
    for (uint32_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return tree.readAt[a] < tree.readAt[b]; });
    std::vector<FileNode> files;
    files.reserve(order.size());
    for (uint32_t k : order)
        files.push_back(std::move(tree.files[k]));
    tree.files = std::move(files);
    std::vector<uint32_t>().swap(tree.readAt);
    // What only the walk and this pass needed.
    tree.collected.Release();
    tree.names.Release();
    tree.slots.Release();
    tree.groups = 0;
}

} // namespace twindle
