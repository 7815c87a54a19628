// SPDX-License-Identifier: MIT
// The directory tree held in memory: directories and their collected files, in walk order.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"
#include "platform/linux/dirwalk.h"
#include "tools/twindle/twindle_array.h"

namespace twindle {

constexpr uint32_t kNoParent = UINT32_MAX;

// A directory is kept as its name below its parent, so a deep tree costs its names once, not
// a whole path per level.
struct DirNode {
    host::NodeId id;             // as the walk found it: the second pass comes back only to it
    uint32_t parent = kNoParent; // index of the parent's DirNode; none for a drive's root
    uint32_t depth = 0;          // 0 for the root
    uint32_t name = 0;           // offset of its NUL-terminated name in Tree::dirNames
    uint16_t length = 0;         // of the name (0 for a root)
    char drive = 'C';
};

struct FileNode {
    std::string name;
    uint64_t size = 0;
    FDATE date; // last write
    uint32_t attributes = 0;
    uint32_t dir = 0; // index of its DirNode
    ino_t ino = 0;    // as the listing gave it
};

// A file as the walk collected it, its name in Tree::names; kept small, there is one for every
// file of the tree.
struct Collected {
    ino_t ino = 0;       // as the listing gave it
    uint32_t hash = 0;   // of the folded name
    uint32_t name = 0;   // offset of the NUL-terminated name in Tree::names
    uint32_t dir = 0;    // index of its DirNode
    uint16_t length = 0; // without the NUL (a name has at most NAME_MAX bytes)
    bool first = false;  // the first file of its name in walk order
    // Alone: no other file has its name (yet); Due: the first copy, to be examined in the
    // second pass; Read: examined, in Tree::files; Gone: vanished or replaced since the listing.
    enum State : uint8_t { Alone, Due, Read, Gone } state = Alone;
};
static_assert(sizeof(Collected) <= 24, "one for every file of the tree");

// Files are collected directory by directory as the walk lists them, so the order of
// `collected` (and of `files`) is the walk order: every directory's files, directories in the
// order they were entered. A file whose name was seen before is examined at once, while its
// directory is open; so is the first file of that name when it lies in the same directory,
// else it is Due for ExamineTwins.
struct Tree {
    BigArray<DirNode> dirs;
    BigArray<char> dirNames;
    std::vector<FileNode> files;  // the files read (after ExamineTwins: in walk order)
    std::vector<uint32_t> readAt; // while collecting: the index in `collected` of each file read
    BigArray<Collected> collected;
    BigArray<char> names;
    BigArray<uint64_t> slots; // open addressing over `collected`, the first of each name
    size_t groups = 0;
};

// A directory's name in its parent ("" for a root), NUL-terminated.
inline const char* NameOf(const Tree& tree, const DirNode& dir) {
    return tree.dirNames.data() + dir.name;
}
inline std::string_view NameViewOf(const Tree& tree, const DirNode& dir) {
    return {NameOf(tree, dir), dir.length};
}

// Collects the tree under the root of `drive`, relative to open directories only (the
// current directory is neither used nor moved): the files' names, and size, last write and
// attributes of those whose name was collected before. Directories that cannot be entered, or
// that vanish or are replaced under the walk, are left out silently. False when the drive's
// root cannot be opened.
bool ScanDrive(Tree& tree, char drive, const std::string& pattern);

// Reads size, last write and attributes of the first files of the names that occur more than
// once, which the walk had left behind (each of their directories is reached again and checked
// against the directory the walk saw), and puts into `files` every file whose name another
// file of the tree has too (only they can be reported), without those gone or replaced since
// the walk; the order stays the walk order.
void ExamineTwins(Tree& tree);

} // namespace twindle
