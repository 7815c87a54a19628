#include "tools/twindle/twindle_tree.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/fileinfo.h"
#include "platform/find.h"
#include "platform/paths.h"

namespace twindle {

namespace {

constexpr uint32_t kFiles = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

// The OS/2 path that names exactly the subdirectory `name` of the current directory, or ""
// when none can: "c:x" would name drive C, a name that begins with a backslash the root.
std::string EntryPath(const std::string& name) {
    bool lettered =
        name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
    bool backslash = name.find('\\') != std::string::npos;
    if (!lettered)
        return backslash && name[0] == '\\' ? std::string() : name;
    return backslash ? std::string() : ".\\" + name;
}

struct Level {
    std::vector<std::string> subdirectories;
    size_t next = 0;
    size_t pathLength = 0;
};

void CollectFiles(Tree& tree, const std::string& pattern) {
    uint32_t dir = static_cast<uint32_t>(tree.dirs.size() - 1);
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

// The subdirectories are read whole before the first is entered, so a deep tree holds no open
// directory per level.
std::vector<std::string> Subdirectories() {
    std::vector<std::string> names;
    FileFindBuf entry;
    HDIR h = HDIR_CREATE;
    uint32_t count = 1;
    if (DosFindFirst("*", &h, kFiles | FILE_DIRECTORY | MUST_HAVE_DIRECTORY, entry, &count,
                     FIL_STANDARD) != NO_ERROR)
        return names;
    do {
        if (entry.achName[0] != '.' && (entry.attrFile & FILE_DIRECTORY))
            names.push_back(std::move(entry.achName));
        count = 1;
    } while (DosFindNext(h, entry, &count) == NO_ERROR);
    DosFindClose(h);
    return names;
}

Level Visit(Tree& tree, const std::string& pattern, const std::string& path) {
    CollectFiles(tree, pattern);
    Level level;
    level.subdirectories = Subdirectories();
    level.pathLength = path.size();
    return level;
}

} // namespace

void ScanDrive(Tree& tree, char drive, const std::string& pattern) {
    std::string path = "\\";
    tree.dirs.push_back({drive, path});
    std::vector<Level> stack;
    stack.push_back(Visit(tree, pattern, path));
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.subdirectories.size()) {
            stack.pop_back();
            if (!stack.empty()) {
                path.resize(stack.back().pathLength);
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
        const std::string& name = level.subdirectories[level.next++];
        std::string entryPath = EntryPath(name);
        if (entryPath.empty() || DosSetCurrentDir(entryPath) != NO_ERROR)
            continue; // a directory that cannot be entered is left out
        if (path.size() > 1)
            path += '\\';
        path += name;
        tree.dirs.push_back({drive, path});
        stack.push_back(Visit(tree, pattern, path));
    }
}

} // namespace twindle
