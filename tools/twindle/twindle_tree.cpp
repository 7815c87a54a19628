#include "tools/twindle/twindle_tree.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/fileinfo.h"
#include "platform/find.h"
#include "platform/paths.h"
#include "tools/common/walk.h"

namespace twindle {

namespace {

constexpr uint32_t kFiles = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

struct Level {
    std::vector<std::string> subdirectories;
    size_t next = 0;
    uint32_t dir = 0; // its DirNode
};

void CollectFiles(Tree& tree, uint32_t dir, const std::string& pattern) {
    FileFindBuf entry;
    HDIR h = HDIR_CREATE;
    uint32_t count = 1;
    if (DosFindFirst(pattern, &h, kFiles, entry, &count, FIL_STANDARD) != NO_ERROR)
        return;
    do {
        FileNode& f = tree.files.emplace_back();
        f.name = std::move(entry.achName);
        f.size = entry.cbFile;
        f.date = entry.fdateLastWrite;
        f.attributes = entry.attrFile;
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

} // namespace twindle
