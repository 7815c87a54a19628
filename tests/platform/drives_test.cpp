// SPDX-License-Identifier: MIT
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>

#include "core_support.h"
#include "platform/drives.h"

namespace {

// Replaces every occurrence of each key. The search starts again from the beginning after each
// replacement, so a key must not be empty and a value must not contain its own key, or the loop
// would not end. Keys are taken in sorted order, and a later key is also replaced inside values
// already put in.
std::string Fill(std::string text, const std::map<std::string, std::string>& values) {
    for (const auto& [key, value] : values)
        for (size_t pos; (pos = text.find(key)) != std::string::npos;)
            text.replace(pos, key.size(), value);
    return text;
}

TEST(DriveMap, VariableIsTheWholeMap) {
    TempTree t;
    t.Dir("one");
    t.Dir("two");
    t.Dir("three");
    t.Dir("four");
    t.Link(t.Path("two"), "viaLink");
    const std::map<std::string, std::string> dirs = {{"ONE", t.Path("one")},
                                                     {"TWO", t.Path("two")},
                                                     {"THREE", t.Path("three")},
                                                     {"FOUR", t.Path("four")},
                                                     {"LINK", t.Path("viaLink")}};
    // Good and bad entries are mixed to show that a bad one is dropped without harming its
    // neighbours. Blanks around letter and path, lower-case letters and trailing slashes are
    // accepted; an entry with no equals sign, a digit or nothing as its letter, a relative path or
    // no path maps nothing.
    const std::string value =
        Fill("c=ONE; D = TWO ;bad;1=/x;E=relative/dir;F=;G=THREE//;c=FOUR;h=LINK;"
             "I=/no/such/korvane/dir;=ONE",
             dirs);
    DriveScope scope(value.c_str());

    struct Expect {
        char letter;
        std::string root, realRoot;
    } expected[] = {
        {'C', dirs.at("FOUR"), dirs.at("FOUR")}, // a letter given twice: the last one
        {'D', dirs.at("TWO"), dirs.at("TWO")},   {'G', dirs.at("THREE"), dirs.at("THREE")},
        {'H', dirs.at("LINK"), dirs.at("TWO")}, // links resolved
        {'I', "/no/such/korvane/dir", ""},      // mapped, but no root
    };
    std::set<char> mapped;
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.letter);
        const DriveInfo* d = DriveOf(e.letter);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->letter, e.letter);
        EXPECT_EQ(d->root, e.root);
        EXPECT_EQ(d->realRoot, e.realRoot);
        // Adding 32 turns an ASCII capital into its small letter, 'C' (67) into 'c' (99). The same
        // pointer must come back, not merely an equal entry.
        EXPECT_EQ(DriveOf(static_cast<char>(e.letter + 32)), d); // either case
        mapped.insert(e.letter);
    }
    // All remaining letters must be free, which catches an entry such as E or F that should have
    // been dropped.
    for (char c = 'A'; c <= 'Z'; ++c)
        if (!mapped.count(c)) {
            EXPECT_EQ(DriveOf(c), nullptr) << c;
        }
    EXPECT_EQ(DriveOf('1'), nullptr);
    // Only the roots that exist count.
    EXPECT_EQ(LogicalDriveMap(), (1u << 2) | (1u << 3) | (1u << 6) | (1u << 7));

    // The mount facts come from the mount that holds the root.
    const DriveInfo* c = DriveOf('C');
    EXPECT_FALSE(c->fsType.empty());
    EXPECT_FALSE(c->mountPoint.empty());
    // The mount point has to be a leading part of the resolved root, since the mount that holds a
    // directory lies at or above it.
    EXPECT_EQ(c->realRoot.compare(0, c->mountPoint.size(), c->mountPoint), 0);
}

// Bit 0 stands for A, so C is 1 << 2 and D is 1 << 3. The map is not reloaded between the two
// checks: whether a root exists is asked of the file system at each call.
TEST(DriveMap, RootsThatVanishLeaveTheDriveMap) {
    TempTree t;
    t.Dir("gone");
    std::string value = "C=" + t.Root() + ";D=" + t.Path("gone");
    DriveScope scope(value.c_str());
    EXPECT_EQ(LogicalDriveMap(), (1u << 2) | (1u << 3));
    rmdir(t.Path("gone").c_str());
    EXPECT_EQ(LogicalDriveMap(), 1u << 2);
}

// Both roots contain outer/inner, so the longer one must win there. Paths are compared by whole
// components after ".." is folded away, and the last part need not exist: plainer and new.txt are
// never created.
TEST(DriveMap, HostPathsToDrives) {
    TempTree t;
    t.Dir("outer");
    t.Dir("outer/inner");
    t.Dir("outer/inner/deeper");
    t.Dir("outer/plain");
    std::string value = "C=" + t.Path("outer") + ";D=" + t.Path("outer/inner");
    DriveScope scope(value.c_str());
    struct Case {
        std::string host;
        char letter;
        std::string rel;
    } cases[] = {
        {t.Path("outer"), 'C', "\\"},
        {t.Path("outer/plain"), 'C', "\\plain"},
        {t.Path("outer/inner"), 'D', "\\"}, // the longest root wins
        {t.Path("outer/inner/deeper"), 'D', "\\deeper"},
        {t.Path("outer/plain/../inner/deeper/new.txt"), 'D', "\\deeper\\new.txt"},
        {t.Path("outer/plainer"), 'C', "\\plainer"},
        {t.Root(), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        // A marker text, so that the comparison below proves the relative path was written.
        std::string rel = "unchanged";
        const DriveInfo* d = DriveOfHostPath(c.host, &rel);
        // The temporary root lies above both drives and belongs to neither; what rel holds in that
        // case is not checked.
        if (!c.letter) {
            EXPECT_EQ(d, nullptr);
            continue;
        }
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->letter, c.letter);
        EXPECT_EQ(rel, c.rel);
    }
}

// The mounts of the machine running the test are not known, so apart from C, which has to be the
// root directory, only rules that hold on any host are checked.
TEST(DriveMap, AutomaticFromTheLiveMountTable) {
    for (const char* value : {static_cast<const char*>(nullptr), "", "  "}) {
        SCOPED_TRACE(value ? value : "(unset)");
        DriveScope scope(value);
        const DriveInfo* c = DriveOf('C');
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->root, "/");
        EXPECT_EQ(c->realRoot, "/");
        EXPECT_EQ(c->mountPoint, "/");
        EXPECT_FALSE(c->fsType.empty());
        EXPECT_TRUE(LogicalDriveMap() & (1u << 2));
        std::set<std::string> roots;
        for (char l = 'A'; l <= 'Z'; ++l) {
            const DriveInfo* d = DriveOf(l);
            if (!d)
                continue;
            SCOPED_TRACE(l);
            struct stat st {};
            EXPECT_EQ(stat(d->root.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            // insert reports false when the resolved root is already in the set, so two letters
            // for one directory fail here.
            EXPECT_TRUE(roots.insert(d->realRoot).second) << "shown twice: " << d->realRoot;
            // These kinds of file system get no letter of their own. C is excepted because the
            // root itself may be one of them, an overlay in a container for instance.
            for (const char* pseudo : {"proc", "sysfs", "tmpfs", "devtmpfs", "cgroup", "cgroup2",
                                       "devpts", "overlay", "squashfs"})
                if (l != 'C') {
                    EXPECT_NE(d->fsType, pseudo);
                }
            // The first two letters are kept for removable media; a fixed disk must not land
            // there.
            if (l == 'A' || l == 'B') {
                EXPECT_TRUE(d->removable);
            }
        }
    }
}

// The automatic rules on a mount table of our own, over real directories and a sysfs tree
// laid out as the kernel lays out partitions and their disks.
TEST(DriveMap, AutomaticRules) {
    TempTree t;
    for (const char* d : {"m1", "m2", "m3", "m4", "m5 x", "media1", "media2", "media3", "tmp",
                          "snap", "sys", "sys/devices", "sys/dev", "sys/dev/block"})
        t.Dir(d);
    t.File("file");
    struct Disk {
        const char* disk;
        const char* devno;
        const char* removable;
    } disks[] = {{"sda", "8:1", "0"},
                 {"sdb", "8:17", "1"},
                 {"sdc", "8:33", "1"},
                 {"sdd", "8:49", "1"},
                 {"sde", "8:65", "0"}};
    // The removable flag belongs to the disk, not to the partition that is mounted. For 8:17 the
    // link in sys/dev/block leads to devices/sdb/sdb1, and the flag is found one level up, in
    // devices/sdb/removable.
    for (const Disk& d : disks) {
        std::string disk = std::string("sys/devices/") + d.disk;
        t.Dir(disk);
        t.Dir(disk + "/" + d.disk + "1");
        t.File(disk + "/removable", std::string(d.removable) + "\n");
        t.Link(std::string("../../devices/") + d.disk + "/" + d.disk + "1",
               std::string("sys/dev/block/") + d.devno);
    }
    // Rows 2, 4 and 12 are file systems that get no drive, 6 and 11 show a subdirectory of a
    // device that is already mounted, 8 is mounted on a plain file and the last is no mount row;
    // all of these must drop out. In row 13 the kernel's octal escape \040 stands for the blank in
    // "m5 x".
    const std::string mountinfo =
        Fill("1 0 254:0 / / rw - ext4 /dev/vda rw\n"
             "2 1 0:21 / /proc rw - proc proc rw\n"
             "3 1 8:1 / @/m1 rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
             "4 1 0:40 / @/tmp rw - tmpfs tmpfs rw\n"
             "5 1 8:17 / @/media1 rw master:2 shared:3 - vfat /dev/sdb1 rw\n"
             "6 1 254:0 /srv/data @/m2 rw - ext4 /dev/vda rw\n"
             "7 1 0:50 / @/m3 rw - nfs4 server:/export rw\n"
             "8 1 8:1 / @/file rw - ext4 /dev/sda1 rw\n"
             "9 1 8:33 / @/media2 rw - vfat /dev/sdc1 rw\n"
             "10 1 8:49 / @/media3 rw - exfat /dev/sdd1 rw\n"
             "11 1 8:1 /sub @/m4 rw - ext4 /dev/sda1 rw\n"
             "12 1 7:0 / @/snap ro - squashfs /dev/loop0 ro\n"
             "13 1 8:65 / @/m5\\040x rw - ext4 /dev/sde1 rw\n"
             "garbage line\n",
             {{"@", t.Root()}});
    // Table and sysfs root are passed in, so the result does not depend on the live mounts and
    // needs no DriveScope.
    std::vector<DriveInfo> drives = DrivesFromMountInfo(mountinfo, t.Path("sys"));

    // The drives come sorted by letter, not in table order. The first two removable media take A
    // and B; everything else takes letters from D on in the order of its rows, so the nfs4 mount
    // of row 7 is E and the third medium, row 10, is F.
    struct Expect {
        char letter;
        std::string root, fsType, source;
        bool removable, remote;
    } expected[] = {
        {'A', t.Path("media1"), "vfat", "/dev/sdb1", true, false},
        {'B', t.Path("media2"), "vfat", "/dev/sdc1", true, false},
        {'C', "/", "ext4", "/dev/vda", false, false},
        {'D', t.Path("m1"), "ext4", "/dev/sda1", false, false},
        {'E', t.Path("m3"), "nfs4", "server:/export", false, true},
        {'F', t.Path("media3"), "exfat", "/dev/sdd1", true, false}, // a third medium: in turn
        {'G', t.Path("m5 x"), "ext4", "/dev/sde1", false, false},
    };
    // Has to stop the test on a mismatch, as the loop indexes expected by the position in drives.
    ASSERT_EQ(drives.size(), std::size(expected));
    for (size_t i = 0; i < drives.size(); ++i) {
        const Expect& e = expected[i];
        const DriveInfo& d = drives[i];
        SCOPED_TRACE(e.letter);
        EXPECT_EQ(d.letter, e.letter);
        EXPECT_EQ(d.root, e.root);
        EXPECT_EQ(d.realRoot, e.root);
        EXPECT_EQ(d.mountPoint, e.root);
        EXPECT_EQ(d.fsType, e.fsType);
        EXPECT_EQ(d.source, e.source);
        EXPECT_EQ(d.removable, e.removable);
        EXPECT_EQ(d.remote, e.remote);
    }
}

} // namespace
