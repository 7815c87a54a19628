// SPDX-License-Identifier: MIT
// The drive Summary: its rows and their formats, a drive mapped to a temporary directory, and
// a FAT image loop-mounted in a mount namespace of the test's own where the machine allows.
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "core_support.h"
#include "fat_image.h"
#include "info/drive_rows.h"
#include "platform/drives.h"
#include "platform/linux/blockdev.h"
#include "processes.h"

namespace {

const char* const SummaryTexts[] = {"Volume label",
                                    "Volume serial",
                                    "File system type",
                                    "Allocation units",
                                    "Sectors per allocation unit",
                                    "Bytes per sector",
                                    "Allocation units available",
                                    "Total bytes available",
                                    "Sectors per cluster",
                                    "Reserved sectors",
                                    "File allocation tables (FATs)",
                                    "Root entries",
                                    "Total sectors",
                                    "Sectors per FAT",
                                    "Sectors per track",
                                    "Number of heads",
                                    "Hidden sectors",
                                    "Large sectors",
                                    "Number of cylinders",
                                    "Device type",
                                    "Media type",
                                    "Location"};
constexpr size_t SummaryRows = std::size(SummaryTexts);

// The value column of a row (its first 15 characters, blanks stripped).
std::string Value(const std::string& row) {
    std::string v = row.substr(0, 15);
    while (!v.empty() && v.back() == ' ')
        v.pop_back();
    return v;
}

void ExpectSummaryLayout(const std::vector<std::string>& rows) {
    ASSERT_EQ(rows.size(), SummaryRows);
    for (size_t i = 0; i < SummaryRows; ++i)
        EXPECT_EQ(rows[i].substr(15), SummaryTexts[i]) << "row " << i << ": " << rows[i];
}

TEST(DriveNames, DeviceMediaAndLocation) {
    EXPECT_EQ(DeviceTypeName(0), "48 TPI");
    EXPECT_EQ(DeviceTypeName(2), "3 1/2 HD");
    EXPECT_EQ(DeviceTypeName(5), "Fixed disk");
    EXPECT_EQ(DeviceTypeName(7), "Floppy Drive");
    EXPECT_EQ(DeviceTypeName(8), "Unknown (8)");
    EXPECT_EQ(MediaTypeName(0xF0), "Removable");
    EXPECT_EQ(MediaTypeName(0xF8), "Non-removable");
    EXPECT_EQ(MediaTypeName(0xF9), "Floppy Disk");
    EXPECT_EQ(MediaTypeName(0xFA), "Unknown (250)");
    EXPECT_EQ(LocationName(3), "Local drive");
    EXPECT_EQ(LocationName(4), "Remote drive");
    EXPECT_EQ(LocationName(1), "Unknown (1)");
}

TEST(DriveSummaryRows, FormatsEachFigureInItsColumn) {
    DriveSummary s;
    s.letter = 'F';
    s.label = "KORVTEST";
    s.serial = 0x1234ABCD;
    s.attach = FsAttachInfo{3, "F:", "vfat", "/dev/loop0"};
    // 8 x 2^30 x 512 bytes: the product needs more than 32 bits.
    s.alloc.cSectorUnit = 8;
    s.alloc.cUnit = 0xFFFFFFFF;
    s.alloc.cUnitAvail = 1u << 30;
    s.alloc.cbSector = 512;
    s.device.sectorsPerCluster = 4;
    s.device.largeSectors = 5000000000ull; // a disk beyond 2 TB
    s.device.cylinders = 311285;           // more than the 16-bit field holds
    s.device.mediaDescriptor = 0xF0;
    s.device.deviceType = 5;
    std::vector<std::string> rows = DriveSummaryRows(s);
    ExpectSummaryLayout(rows);
    EXPECT_EQ(rows[0], "KORVTEST       Volume label");
    EXPECT_EQ(rows[1], "1234:abcd      Volume serial");
    EXPECT_EQ(rows[2], "vfat           File system type");
    EXPECT_EQ(rows[3], "4294967295     Allocation units");
    EXPECT_EQ(rows[7], "4398046511104  Total bytes available");
    EXPECT_EQ(rows[8], "4              Sectors per cluster");
    // What nothing answered leaves the value column empty.
    EXPECT_EQ(rows[9], std::string(15, ' ') + "Reserved sectors");
    EXPECT_EQ(rows[17], "5000000000     Large sectors");
    EXPECT_EQ(rows[18], "311285         Number of cylinders");
    EXPECT_EQ(rows[19], "Fixed disk     Device type");
    EXPECT_EQ(rows[20], "Removable      Media type");
    EXPECT_EQ(rows[21], "Local drive    Location");
}

// A label is the host's: shown as the locale shows it (a line feed visible, the row one line),
// in a column counted by characters; one that fills the column keeps a blank before its text.
TEST(DriveSummaryRows, LabelsAreHostTextInACharacterColumn) {
    const struct {
        std::string label;
        std::string row;
    } cases[] = {
        {"Gr\xc3\xb6\xc3\x9f"
         "e",
         "Gr\xc3\xb6\xc3\x9f"
         "e          Volume label"},
        {"BACKUP-2024-DISK", "BACKUP-2024-DISK Volume label"},
    };
    for (const auto& c : cases) {
        DriveSummary s;
        s.letter = 'N';
        s.label = c.label;
        EXPECT_EQ(DriveSummaryRows(s)[0], c.row) << c.label;
    }
    DriveSummary s;
    s.letter = 'N';
    s.label = "two\nlines";
    const std::string row = DriveSummaryRows(s)[0];
    EXPECT_EQ(row.find('\n'), std::string::npos) << row;
    EXPECT_TRUE(row.starts_with("two")) << row;
    EXPECT_TRUE(row.ends_with(" Volume label")) << row;
}

TEST(DriveSummaryRows, UnansweredQueriesReadUnknown) {
    DriveSummary s;
    s.letter = 'N';
    std::vector<std::string> rows = DriveSummaryRows(s);
    ExpectSummaryLayout(rows);
    EXPECT_EQ(rows[0], std::string(15, ' ') + "Volume label");
    EXPECT_EQ(Value(rows[1]), "Unknown");
    EXPECT_EQ(Value(rows[2]), "Unknown");
    EXPECT_EQ(Value(rows[19]), "Unknown");
    EXPECT_EQ(Value(rows[20]), "Unknown");
    EXPECT_EQ(Value(rows[21]), "Unknown");
    EXPECT_EQ(DriveInfoTitle('N'), "Korvane Drive N Summary");
    EXPECT_EQ(DriveInfoHeader(), "Value          Description");
}

TEST(DriveSummary, OfADriveMappedToATemporaryDirectory) {
    TempTree tree;
    DriveScope scope(("T=" + tree.Root()).c_str());
    DriveSummary s;
    ASSERT_EQ(QueryDriveSummary('t', s), NO_ERROR);
    std::vector<std::string> rows = DriveSummaryRows(s);
    ExpectSummaryLayout(rows);

    struct statvfs sv {};
    ASSERT_EQ(statvfs(tree.Root().c_str(), &sv), 0);
    const DriveInfo* d = DriveOf('T');
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Value(rows[2]), d->fsType);
    EXPECT_EQ(Value(rows[5]), "512");
    // The total is the file system's own figure (others may write meanwhile: within 1 %).
    const double total = std::stod(Value(rows[3])) * std::stod(Value(rows[4])) * 512;
    EXPECT_NEAR(total, double(sv.f_blocks) * sv.f_frsize, double(sv.f_blocks) * sv.f_frsize / 100);
    const double avail = std::stod(Value(rows[7]));
    EXPECT_NEAR(avail, double(sv.f_bavail) * sv.f_frsize, total / 100);
    EXPECT_EQ(Value(rows[21]), "Local drive");
    // The serial always reads as two halves of four hexadecimal digits.
    EXPECT_TRUE(Value(rows[1]) == "Unknown" ||
                (Value(rows[1]).size() == 9 && Value(rows[1])[4] == ':'))
        << rows[1];
}

TEST(DriveSummary, FailsWithoutAllocationFigures) {
    TempTree tree;
    tree.Dir("gone");
    DriveScope scope(("G=" + tree.Path("gone")).c_str());
    ASSERT_EQ(rmdir(tree.Path("gone").c_str()), 0);
    DriveSummary s;
    EXPECT_NE(QueryDriveSummary('G', s), NO_ERROR);
    EXPECT_EQ(QueryDriveSummary('Q', s), ERROR_INVALID_DRIVE);
    EXPECT_EQ(QueryDriveSummary('1', s), ERROR_INVALID_DRIVE);
}

// An image mounted on a loop device as a drive, in a mount namespace of the test's own (it
// needs the machine's root rights): the Summary's rows, then one line of the device's
// geometry ("name sectors partition removable start"). Empty when it cannot be mounted.
struct LoopMount {
    bool mounted = false;
    int rc = 0; // 0: rows and geometry read
    std::vector<std::string> rows;
    std::string geometry;
};

LoopMount SummaryOfLoopMount(const TempTree& tree, const std::string& image, char letter) {
    const std::string mnt = tree.Path("mnt"), out = tree.Path("rows.txt");
    tree.Dir("mnt");
    int rc = InMountNamespace(
        [&] {
            if (RunProgram({"mount", "-o", "loop", image, mnt}) != 0)
                return 50;
            setenv("KORVANE_DRIVES", (std::string(1, letter) + "=" + mnt).c_str(), 1);
            ReloadDriveMap();
            DriveSummary s;
            if (QueryDriveSummary(letter, s) != NO_ERROR)
                return 1;
            host::BlockGeometry g;
            if (host::QueryBlockGeometry(BlockDeviceOfDrive(letter), g) != 0)
                return 2;
            std::ofstream file(out);
            for (const std::string& row : DriveSummaryRows(s))
                file << row << "\n";
            file << g.name.substr(0, 4) << " " << g.sizeSectors << " " << g.partition << " "
                 << g.removable << " " << g.startSector << "\n";
            return file.good() ? 0 : 3;
        },
        true);
    LoopMount m;
    m.mounted = rc >= 0 && rc != 50;
    m.rc = rc;
    if (rc == 0) {
        m.rows = ReadLines(out);
        if (!m.rows.empty()) {
            m.geometry = m.rows.back();
            m.rows.pop_back();
        }
    }
    return m;
}

// A real FAT file system on a loop device: the Summary's label, serial and boot-sector figures
// against mkfs.fat's report.
TEST(DriveSummary, OfALoopMountedFatImage) {
    TempTree tree;
    FatImage image;
    std::string error;
    Made made = MakeFatImage(tree.Path("fat.img"), 8192,
                             {"-F", "16", "-n", "KORVTEST", "-i", "1234ABCD", "-s", "2", "-R", "4",
                              "-r", "512", "-h", "9", "-g", "16/32"},
                             image, error);
    if (made == Made::NoTool)
        GTEST_SKIP() << error;
    ASSERT_EQ(made, Made::Ok) << error;
    LoopMount m = SummaryOfLoopMount(tree, image.path, 'F');
    if (!m.mounted)
        GTEST_SKIP() << "the image cannot be loop-mounted here";
    ASSERT_EQ(m.rc, 0);
    const std::vector<std::string>& rows = m.rows;
    ExpectSummaryLayout(rows);
    EXPECT_EQ(rows[0], "KORVTEST       Volume label");
    EXPECT_EQ(rows[1], "1234:abcd      Volume serial");
    EXPECT_EQ(Value(rows[2]), "vfat");
    EXPECT_EQ(Value(rows[8]), std::to_string(image.sectorsPerCluster));
    EXPECT_EQ(Value(rows[9]), std::to_string(image.reservedSectors));
    EXPECT_EQ(Value(rows[10]), std::to_string(image.fatCount));
    EXPECT_EQ(Value(rows[11]), std::to_string(image.rootEntries));
    EXPECT_EQ(Value(rows[12]), std::to_string(image.totalSectors));
    EXPECT_EQ(Value(rows[13]), std::to_string(image.sectorsPerFat));
    EXPECT_EQ(Value(rows[14]), std::to_string(image.sectorsPerTrack));
    EXPECT_EQ(Value(rows[15]), std::to_string(image.heads));
    EXPECT_EQ(Value(rows[16]), std::to_string(image.hiddenSectors));
    EXPECT_EQ(Value(rows[17]), "0");
    EXPECT_EQ(Value(rows[18]),
              std::to_string(image.totalSectors / (image.heads * image.sectorsPerTrack)));
    // A loop device is a fixed disk holding a medium that says it is one.
    EXPECT_EQ(Value(rows[19]), "Fixed disk");
    EXPECT_EQ(Value(rows[20]), "Non-removable");
    EXPECT_EQ(Value(rows[21]), "Local drive");
}

// A non-FAT file system on a loop device: label and serial from libblkid, the device
// parameters from the block device itself; the FAT-only figures stay empty.
TEST(DriveSummary, OfALoopMountedExt4Image) {
    TempTree tree;
    const std::string image = tree.Path("ext4.img");
    tree.File("ext4.img");
    ASSERT_EQ(truncate(image.c_str(), 32 << 20), 0);
    if (RunProgram({"mkfs.ext4", "-q", "-F", "-L", "KVNEXT", "-U",
                    "3f2a9c1e-77d0-4c2b-9e55-0a1b2c3d4e5f", image}) != 0)
        GTEST_SKIP() << "mkfs.ext4 did not run";
    LoopMount m = SummaryOfLoopMount(tree, image, 'E');
    if (!m.mounted)
        GTEST_SKIP() << "the image cannot be loop-mounted here";
    ASSERT_EQ(m.rc, 0);
    // A whole loop device of the image's size, fixed, not a partition.
    EXPECT_EQ(m.geometry, "loop 65536 0 0 0");
    const std::vector<std::string>& rows = m.rows;
    ExpectSummaryLayout(rows);
    EXPECT_EQ(rows[0], "KVNEXT         Volume label");
    EXPECT_EQ(rows[1], "3f2a:9c1e      Volume serial");
    EXPECT_EQ(Value(rows[2]), "ext4");
    for (size_t i : {8, 9, 10, 11, 13})
        EXPECT_EQ(Value(rows[i]), "") << rows[i];
    // 65536 sectors no longer fit the 16-bit field: the large count holds them.
    EXPECT_EQ(Value(rows[12]), "0");
    EXPECT_EQ(Value(rows[16]), "0");
    EXPECT_EQ(Value(rows[17]), "65536");
    EXPECT_EQ(Value(rows[19]), "Fixed disk");
    EXPECT_EQ(Value(rows[20]), "Non-removable");
    EXPECT_EQ(Value(rows[21]), "Local drive");
}

} // namespace
