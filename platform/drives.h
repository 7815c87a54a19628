// SPDX-License-Identifier: MIT
// Drive letters on Linux: each letter names a directory root.
//
// KORVANE_DRIVES, when set, is the whole map ("C=/;D=/home;A=/media/stick"). Without it the
// map comes from the mount table: C: is "/", D:, E:, ... the other mounted file systems of real
// kinds in mount order; A: and B: only for mounted removable media.
#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/linux/dirwalk.h"

struct DriveInfo {
    char letter = 0;        // 'A'..'Z'
    std::string root;       // host directory as configured (absolute)
    std::string realRoot;   // the same with symbolic links resolved; empty when it does not exist
    std::string fsType;     // from the mount table ("ext4", "vfat", "nfs4"); empty when unknown
    std::string source;     // mount source ("/dev/sda1", "server:/export"); empty when unknown
    std::string mountPoint; // mount point of the file system holding the root
    bool removable = false; // the block device is removable (sysfs)
    bool remote = false;    // network file system
};

// The drive of a letter (either case), or nullptr when the letter is not mapped.
const DriveInfo* DriveOf(char letter);
// Bit 0 = A: ... bit 25 = Z: for every mapped letter whose root exists.
uint32_t LogicalDriveMap();
// Re-reads KORVANE_DRIVES or the mount table (the map is read once, on first use).
void ReloadDriveMap();
// The drive whose real root is the longest prefix of a host path (resolved), or nullptr.
// relOut receives the rest of the path in OS/2 form, starting with a backslash.
const DriveInfo* DriveOfHostPath(const std::string& hostPath, std::string* relOut = nullptr);

// The automatic map from a mount table in the form of /proc/self/mountinfo: C: is the root,
// D:, E:, ... the other mounted file systems of real kinds (block devices, network file
// systems) in mount order, each file system once; A: and B: the first two removable media.
// The removable flags are read under sysfsRoot ("/sys" on the live system). The result holds
// the mapped drives only, in letter order.
std::vector<DriveInfo> DrivesFromMountInfo(const std::string& mountinfo,
                                           const std::string& sysfsRoot);

// The roots of the mapped drives other than `letter`, for a walk of that drive not to enter
// (host::TreeWalk::Exclude).
std::vector<host::NodeId> OtherDriveRoots(char letter);
