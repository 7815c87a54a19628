// SPDX-License-Identifier: MIT
#include "tools/twindle/twindle_tree.h"

#include <cerrno>
#include <cstdio>

#include "platform/drives.h"
#include "platform/fileinfo.h"
#include "platform/wildcard.h"
#include "tools/twindle/twindle_names.h"

namespace twindle {

namespace {

constexpr uint32_t kNone = UINT32_MAX;

// For each file, whether another file has its name (without regard to case).
std::vector<bool> HasTwin(const Tree& tree) {
    const size_t count = tree.files.size();
    size_t capacity = 16;
    while (capacity < count * 2)
        capacity *= 2;
    const size_t mask = capacity - 1;
    std::vector<uint32_t> slots(capacity, kNone), groupOf(count);
    std::vector<uint64_t> hashes(count);
    std::vector<uint32_t> members(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t h = hashes[i] = FoldedNameHash(tree.files[i].name);
        for (size_t pos = (h ^ (h >> 29)) & mask;; pos = (pos + 1) & mask) {
            const uint32_t g = slots[pos];
            if (g == kNone) {
                slots[pos] = i;
                groupOf[i] = i;
                break;
            }
            if (hashes[g] == h && SameFoldedName(tree.files[g].name, tree.files[i].name)) {
                groupOf[i] = g;
                break;
            }
        }
        ++members[groupOf[i]];
    }
    std::vector<bool> twin(count);
    for (uint32_t i = 0; i < count; ++i)
        twin[i] = members[groupOf[i]] >= 2;
    return twin;
}

// The directory chain of the second pass: brought to a directory of the tree by the shortest
// way from where it stands, each step checked against the directory the walk saw.
class Revisit {
  public:
    explicit Revisit(const Tree& tree) : tree_(tree) {}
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
            if (chain_.Enter(n.name.c_str(), n.id.ino) != 0)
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

} // namespace

std::string PathOf(const Tree& tree, uint32_t dir) {
    std::vector<const std::string*> names;
    for (uint32_t d = dir; tree.dirs[d].parent != kNoParent; d = tree.dirs[d].parent)
        names.push_back(&tree.dirs[d].name);
    if (names.empty())
        return std::string(1, '\\');
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        path += '\\';
        path += **it;
    }
    return path;
}

bool ScanDrive(Tree& tree, char drive, const std::string& pattern) {
    const DriveInfo* d = DriveOf(drive);
    if (!d || d->realRoot.empty())
        return false;
    host::TreeWalk walk;
    if (walk.Open(d->realRoot) != 0)
        return false;
    walk.Exclude(host::OtherDriveRoots(drive));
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
        node.name = walk.name();
        node.id = walk.id();
        tree.dirs.push_back(std::move(node));
        const uint32_t dir = static_cast<uint32_t>(tree.dirs.size() - 1);
        at.resize(depth + 1);
        at[depth] = dir;
        // Names only: size, date and attributes are read later, for the files with twins.
        for (host::Listed e; walk.NextEntry(e);) {
            if (walk.IsDirectory(e)) {
                if (e.name[0] != '.')
                    walk.EnterLater(e);
                continue;
            }
            if (!matchAll && !WildcardMatch(pattern, {e.name, e.length}))
                continue;
            FileNode& f = tree.files.emplace_back();
            f.name.assign(e.name, e.length);
            f.ino = e.ino;
            f.dir = dir;
        }
    }
    return true;
}

void ExamineTwins(Tree& tree) {
    const std::vector<bool> twin = HasTwin(tree);
    std::vector<bool> keep(tree.files.size(), false);
    Revisit revisit(tree);
    // A directory's files lie together in walk order, and directories in walk order: each
    // directory with twins is opened once, down from the last one.
    for (size_t start = 0; start < tree.files.size();) {
        const uint32_t dir = tree.files[start].dir;
        size_t end = start;
        bool any = false;
        for (; end < tree.files.size() && tree.files[end].dir == dir; ++end)
            any = any || twin[end];
        const int fd = any ? revisit.Reach(dir) : -1;
        for (size_t i = start; fd >= 0 && i < end; ++i) {
            if (!twin[i])
                continue;
            FileNode& f = tree.files[i];
            struct statx sx {};
            if (!host::StatListed(fd, tree.dirs[dir].id, f.name.c_str(), f.ino,
                                  STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME, sx) ||
                S_ISDIR(sx.stx_mode))
                continue; // gone since the listing
            FileStatus st;
            StatusFromStatx(sx, st);
            if (S_ISREG(sx.stx_mode))
                st.attrFile |= ReadDosAttrib(fd, f.name.c_str());
            f.size = st.cbFile;
            f.date = st.fdateLastWrite;
            f.attributes = st.attrFile;
            keep[i] = true;
        }
        start = end;
    }
    size_t out = 0;
    for (size_t i = 0; i < tree.files.size(); ++i)
        if (keep[i]) {
            if (out != i)
                tree.files[out] = std::move(tree.files[i]);
            ++out;
        }
    tree.files.resize(out);
}

} // namespace twindle
