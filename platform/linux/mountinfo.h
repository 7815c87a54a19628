// SPDX-License-Identifier: MIT
// The mount table of this process's mount namespace, /proc/self/mountinfo.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct Mount {
    uint64_t id = 0; // the mount id (statx STATX_MNT_ID)
    unsigned major = 0, minor = 0;
    std::string root;       // the part of the file system seen at the mount point ("/": all)
    std::string mountPoint; // absolute
    std::string fsType;     // "ext4", "fuse.sshfs"
    std::string source;     // "/dev/sda1", "server:/export"
};

// The mounts of a mountinfo text, in its order, the kernel's \ooo escapes undone; lines that
// are not well formed are left out.
std::vector<Mount> ParseMountInfo(const std::string& text);
// /proc/self/mountinfo now; empty when unreadable.
std::vector<Mount> ReadMountTable();

} // namespace host
