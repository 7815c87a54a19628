// SPDX-License-Identifier: MIT
// The directory tree held in memory: directories and their collected files, in walk order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/linux/dirwalk.h"

namespace twindle {

constexpr uint32_t kNoParent = UINT32_MAX;

// A directory is kept as its name below its parent, so a deep tree costs its names once, not
// a whole path per level.
struct DirNode {
    char drive = 'C';
    uint32_t parent = kNoParent; // index of the parent's DirNode; none for a drive's root
    std::string name;            // empty for the root
    uint32_t depth = 0;          // 0 for the root
    host::NodeId id;             // as the walk found it: the second pass comes back only to it
};

struct FileNode {
    std::string name;
    uint64_t size = 0;
    FDATE date; // last write
    uint32_t attributes = 0;
    uint32_t dir = 0; // index of its DirNode
    ino_t ino = 0;    // as the listing gave it
};

// Files are appended directory by directory as the walk collects them, so the order of `files`
// is the walk order: every directory's files, directories in the order they were entered.
struct Tree {
    std::vector<DirNode> dirs;
    std::vector<FileNode> files;
};

// The directory's path from its drive's root, beginning with a backslash (a lone one for the root).
std::string PathOf(const Tree& tree, uint32_t dir);

// Collects the tree under the root of `drive`, relative to open directories only (the
// current directory is neither used nor moved): the files' names only. Directories that cannot
// be entered, or that vanish or are replaced under the walk, are left out silently. False when
// the drive's root cannot be opened.
bool ScanDrive(Tree& tree, char drive, const std::string& pattern);

// Reads size, last write and attributes of the files whose name another file of the tree has
// too (only they can be reported), and drops the rest, and those gone or replaced since the
// walk (each directory is reached again through the directories the walk saw); the order
// of what is kept stays the walk order.
void ExamineTwins(Tree& tree);

} // namespace twindle
