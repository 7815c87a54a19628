#include "tools/twindle/twindle_tree.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/fileinfo.h"
#include "platform/find.h"
#include "platform/paths.h"
#include "tools/common/walk.h"
#include "tools/twindle/twindle_names.h"

namespace twindle {

namespace {

constexpr uint32_t kFiles = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

struct Level {
    std::vector<std::string> subdirectories;
    size_t next = 0;
    uint32_t dir = 0; // its DirNode
};

constexpr uint32_t kNone = UINT32_MAX;

// The directory's components from its drive's root.
std::vector<std::string> ComponentsOf(const Tree& tree, uint32_t dir) {
    std::vector<std::string> parts;
    for (uint32_t d = dir; tree.dirs[d].parent != kNoParent; d = tree.dirs[d].parent)
        parts.push_back(tree.dirs[d].name);
    return std::vector<std::string>(parts.rbegin(), parts.rend());
}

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

void CollectFiles(Tree& tree, uint32_t dir, const std::string& pattern) {
    FileFindBuf entry;
    HDIR h = HDIR_CREATE;
    uint32_t count = 1;
    // Names only: size, date and attributes are read later, for the files with twins.
    if (DosFindFirst(pattern, &h, kFiles, entry, &count, FIL_NAMES) != NO_ERROR)
        return;
    do {
        FileNode& f = tree.files.emplace_back();
        f.name = std::move(entry.achName);
        f.dir = dir;
        count = 1;
    } while (DosFindNext(h, entry, &count) == NO_ERROR);
    DosFindClose(h);
}

// Appends the DirNode of the current directory and collects its files.
Level Visit(Tree& tree, DirNode node, const std::string& pattern) {
    tree.dirs.push_back(std::move(node));
    Level level;
    level.dir = static_cast<uint32_t>(tree.dirs.size() - 1);
    CollectFiles(tree, level.dir, pattern);
    level.subdirectories = tools::Subdirectories(kFiles);
    return level;
}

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

void ScanDrive(Tree& tree, char drive, const std::string& pattern) {
    std::vector<Level> stack;
    stack.push_back(Visit(tree, DirNode{drive, kNoParent, {}}, pattern));
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.subdirectories.size()) {
            stack.pop_back();
            if (!stack.empty()) {
                APIRET rc = DosSetCurrentDir("..");
                if (rc != NO_ERROR) {
                    // Going on would collect another directory's files under this path.
                    std::printf("TWINDLE error: change prev dir (rc=%lu)\n",
                                static_cast<unsigned long>(rc));
                    std::fflush(stdout);
                    std::exit(1);
                }
            }
            continue;
        }
        std::string& name = level.subdirectories[level.next++];
        std::string entryPath = tools::EntryPath(name);
        if (entryPath.empty() || DosSetCurrentDir(entryPath) != NO_ERROR)
            continue; // a directory that cannot be entered is left out
        uint32_t parent = level.dir;
        stack.push_back(Visit(tree, DirNode{drive, parent, std::move(name)}, pattern));
    }
}

void ExamineTwins(Tree& tree) {
    const std::vector<bool> twin = HasTwin(tree);
    std::vector<bool> keep(tree.files.size(), false);
    std::vector<std::string> names;
    std::vector<uint32_t> which;
    std::vector<FileFindBuf> found;
    // A directory's files lie together in walk order: one opening of it serves them all.
    for (size_t start = 0; start < tree.files.size();) {
        const uint32_t dir = tree.files[start].dir;
        size_t end = start;
        names.clear();
        which.clear();
        for (; end < tree.files.size() && tree.files[end].dir == dir; ++end)
            if (twin[end]) {
                names.push_back(tree.files[end].name);
                which.push_back(static_cast<uint32_t>(end));
            }
        if (!names.empty() && FindNamedEntries(tree.dirs[dir].drive, ComponentsOf(tree, dir), names,
                                               kFiles, FIL_STANDARD, found) == NO_ERROR) {
            for (size_t k = 0; k < which.size(); ++k) {
                if (found[k].achName.empty())
                    continue; // gone since the listing
                FileNode& f = tree.files[which[k]];
                f.size = found[k].cbFile;
                f.date = found[k].fdateLastWrite;
                f.attributes = found[k].attrFile;
                keep[which[k]] = true;
            }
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
