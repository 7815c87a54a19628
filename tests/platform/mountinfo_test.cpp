// SPDX-License-Identifier: MIT
// The mount table reader: the fields the drive map, the volume label and the snapshot's file
// systems take from it.
#include "platform/linux/kernelmodules.h"
#include "platform/linux/mountinfo.h"

#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(MountInfo, FieldsEscapesAndMalformedLines) {
    const std::string text =
        "36 35 98:0 /mnt1 /mnt/my\\040disk rw,noatime master:1 - ext3 /dev/root rw,errors=go\n"
        "garbage\n"
        "37 35 0:41 / /srv/share rw - fuse.sshfs me@host:/a\\134b rw\n"
        "38 35 0:42 / relative rw - tmpfs none rw\n"
        "4294967300 35 8:1 / /big rw shared:2 shared:3 - vfat /dev/sdb1 rw";
    std::vector<host::Mount> m = host::ParseMountInfo(text);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].id, 36u);
    EXPECT_EQ(m[0].major, 98u);
    EXPECT_EQ(m[0].minor, 0u);
    EXPECT_EQ(m[0].root, "/mnt1");
    EXPECT_EQ(m[0].mountPoint, "/mnt/my disk");
    EXPECT_EQ(m[0].fsType, "ext3");
    EXPECT_EQ(m[0].source, "/dev/root");
    EXPECT_EQ(m[1].fsType, "fuse.sshfs");
    EXPECT_EQ(m[1].source, "me@host:/a\\b");
    EXPECT_EQ(m[2].id, 4294967300u); // no line end after the last
    EXPECT_EQ(m[2].fsType, "vfat");
}

// The id is the one statx gives, so a directory's mount is found by it.
TEST(MountInfo, LiveTableNamesTheRootsMount) {
    struct statx stx {};
    ASSERT_EQ(statx(AT_FDCWD, "/", 0, STATX_MNT_ID, &stx), 0);
    if (!(stx.stx_mask & STATX_MNT_ID))
        GTEST_SKIP() << "no mount ids from this kernel";
    bool found = false;
    for (const host::Mount& m : host::ReadMountTable())
        if (m.id == stx.stx_mnt_id && m.mountPoint == "/")
            found = true;
    EXPECT_TRUE(found);
}

// /proc/modules is absent where the kernel has no modules, so its fields are read from a text.
TEST(KernelModules, FieldsOfEachLine) {
    const std::vector<host::KernelModule> m =
        host::ParseKernelModules("vfat 24576 1 - Live 0xffffffffc0a2d000\n"
                                 "fat 90112 2 vfat,msdos, Live 0x0000000000000000\n"
                                 "\n"
                                 "short 4096\n"
                                 "nosize\n");
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].name, "vfat");
    EXPECT_EQ(m[0].sizeBytes, 24576u);
    EXPECT_EQ(m[0].users, 1u);
    EXPECT_EQ(m[1].name, "fat");
    EXPECT_EQ(m[1].users, 2u);
    EXPECT_EQ(m[2].name, "short");
    EXPECT_EQ(m[2].users, 0u);

    EXPECT_EQ(host::ParseFileSystemTypes("nodev\tsysfs\n\text4\nnodev\tfuse\n\n"),
              (std::vector<std::string>{"sysfs", "ext4", "fuse"}));
    const std::vector<std::string> live = host::ReadFileSystemTypes();
    EXPECT_NE(std::find(live.begin(), live.end(), "proc"), live.end());
}

} // namespace
