// SPDX-License-Identifier: MIT
// The block device readers on FAT images that mkfs.fat made: the boot sector's figures, the
// label and serial libblkid finds, and the device parameters, checked against mkfs.fat's own
// report. Image files need no mount and no privilege.
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core_support.h"
#include "cupsd_harness.h"
#include "fat_image.h"
#include "platform/devparams.h"
#include "platform/linux/blockdev.h"
#include "platform/linux/volume_serial.h"

namespace {

// One image to make: its size in kilobytes and the options handed to mkfs.fat. The name ends up in
// the test's name, so it must consist of letters, digits or underscores.
struct ImageCase {
    const char* name;
    unsigned kb;
    std::vector<std::string> args;
};

class FatImageTest : public ::testing::TestWithParam<ImageCase> {
  protected:
    // A missing mkfs.fat skips the test, any other failure to make the image fails it. Either one
    // in SetUp keeps the test body from running on an empty image_.
    void SetUp() override {
        std::string error;
        Made made =
            MakeFatImage(tree_.Path("fat.img"), GetParam().kb, GetParam().args, image_, error);
        if (made == Made::NoTool)
            GTEST_SKIP() << error;
        ASSERT_EQ(made, Made::Ok) << error;
    }
    TempTree tree_;
    FatImage image_;
};

TEST_P(FatImageTest, BootSectorHoldsWhatMkfsWrote) {
    host::BootSector b;
    ASSERT_EQ(host::ReadBootSector(image_.path, b), 0);
    EXPECT_EQ(b.bytesPerSector, 512);
    EXPECT_EQ(b.sectorsPerCluster, image_.sectorsPerCluster);
    EXPECT_EQ(b.reservedSectors, image_.reservedSectors);
    EXPECT_EQ(b.fatCount, image_.fatCount);
    EXPECT_EQ(b.rootEntries, image_.rootEntries);
    EXPECT_EQ(b.totalSectors ? b.totalSectors : b.largeSectors, image_.totalSectors);
    // The 16-bit field holds the count when it fits, else the 32-bit one does.
    EXPECT_EQ(b.totalSectors == 0, image_.totalSectors > 0xFFFF);
    EXPECT_EQ(b.mediaDescriptor, image_.mediaDescriptor);
    EXPECT_EQ(b.sectorsPerFat, image_.sectorsPerFat);
    EXPECT_EQ(b.sectorsPerTrack, image_.sectorsPerTrack);
    EXPECT_EQ(b.heads, image_.heads);
    EXPECT_EQ(b.hiddenSectors, image_.hiddenSectors);
    EXPECT_EQ(b.fat32, image_.fatBits == 32);
    ASSERT_TRUE(b.serial.has_value());
    EXPECT_EQ(*b.serial, image_.serial);
    EXPECT_EQ(b.fsTypeText, "FAT" + std::to_string(image_.fatBits));
}

TEST_P(FatImageTest, LibblkidFindsTheLabelAndTheSerial) {
    host::VolumeIdentity id;
    ASSERT_EQ(host::ProbeVolumeIdentity(image_.path, id), 0);
    EXPECT_EQ(id.type, "vfat");
    EXPECT_EQ(id.label, image_.label);
    ASSERT_TRUE(id.serial.has_value());
    EXPECT_EQ(*id.serial, image_.serial);
}

TEST_P(FatImageTest, DeviceParamsOfAnImageFileComeFromItsBootSector) {
    DeviceParams d;
    ASSERT_EQ(QueryDeviceParams(image_.path, d), NO_ERROR);
    EXPECT_EQ(d.sectorsPerCluster, image_.sectorsPerCluster);
    EXPECT_EQ(d.fatCount, image_.fatCount);
    EXPECT_EQ(d.sectorsPerFat, image_.sectorsPerFat);
    EXPECT_EQ(d.mediaDescriptor, image_.mediaDescriptor);
    EXPECT_EQ(d.hiddenSectors, image_.hiddenSectors);
    // The medium's cylinders: its sectors over one cylinder's.
    EXPECT_EQ(d.cylinders, image_.totalSectors / (image_.heads * image_.sectorsPerTrack));
    // A plain file is no device: it has no device type.
    EXPECT_FALSE(d.deviceType.has_value());
}

// The diskette leaves nearly everything to the defaults of mkfs.fat. The FAT16 case sets each
// figure it can to a chosen value, such as 7 hidden sectors or 256 root entries, so that two
// mixed-up fields would show. The large one brings in FAT32 and the 32-bit sector count.
INSTANTIATE_TEST_SUITE_P(
    Mkfs, FatImageTest,
    ::testing::Values(
        ImageCase{"Fat12Diskette", 1440, {"-F", "12", "-M", "0xF0"}},
        ImageCase{"Fat16Chosen", 8192, {"-F", "16", "-n", "KORVTEST", "-i", "1234ABCD", "-s",
                                        "1",  "-R", "2",  "-f",       "2",  "-r",       "256",
                                        "-h", "7",  "-M", "0xF8",     "-g", "8/32"}},
        ImageCase{
            "Fat32Large", 70000, {"-F", "32", "-n", "BIGFAT", "-i", "0BADF00D", "-g", "64/32"}}),
    [](const ::testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

// A FAT sector spoiled in one place at a time, and sectors of no FAT at all.
struct SpoiledCase {
    const char* name;
    // Counted from the start of the 512-byte sector, so it must stay below 512.
    size_t offset;
    unsigned char value;
};

class SpoiledBootSectorTest : public ::testing::TestWithParam<SpoiledCase> {};

// The untouched sector must parse first; only then does the refusal after changing one byte prove
// that this byte was the reason.
TEST_P(SpoiledBootSectorTest, IsRefused) {
    TempTree tree;
    FatImage image;
    std::string error;
    Made made = MakeFatImage(tree.Path("fat.img"), 1440, {"-F", "12"}, image, error);
    if (made == Made::NoTool)
        GTEST_SKIP() << error;
    ASSERT_EQ(made, Made::Ok) << error;
    unsigned char sector[512];
    int fd = open(image.path.c_str(), O_RDONLY);
    // A failed open is caught here as well: pread on -1 returns -1 and not 512.
    ASSERT_EQ(pread(fd, sector, sizeof sector, 0), 512);
    close(fd);
    host::BootSector b;
    ASSERT_TRUE(host::ParseBootSector(sector, sizeof sector, b));
    sector[GetParam().offset] = GetParam().value;
    EXPECT_FALSE(host::ParseBootSector(sector, sizeof sector, b));
}

// The words are stored low byte first. 3 at offset 12 turns 512 (0x0200) into 768 (0x0300), which
// is no power of two, and neither are 3 sectors per cluster. The zero at offset 14 clears the low
// byte of the reserved sectors. Media bytes start at 0xF0, so 0x12 is out of range.
INSTANTIATE_TEST_SUITE_P(
    Fields, SpoiledBootSectorTest,
    ::testing::Values(SpoiledCase{"NoJump", 0, 0x00}, SpoiledCase{"OddBytesPerSector", 12, 0x03},
                      SpoiledCase{"ThreeSectorsPerCluster", 13, 3}, SpoiledCase{"NoFats", 16, 0},
                      SpoiledCase{"NoReservedSector", 14, 0},
                      SpoiledCase{"MediaByteOutOfRange", 21, 0x12}),
    [](const ::testing::TestParamInfo<SpoiledCase>& info) { return std::string(info.param.name); });

TEST(BootSectorReader, RefusesWhatIsNoFatMedium) {
    TempTree tree;
    tree.File("zero.img", std::string(4096, '\0'));
    tree.File("short.img", std::string(100, '\xEB'));
    host::BootSector b;
    EXPECT_EQ(host::ReadBootSector(tree.Path("zero.img"), b), ENOTSUP);
    EXPECT_EQ(host::ReadBootSector(tree.Path("short.img"), b), ENODATA);
    EXPECT_EQ(host::ReadBootSector(tree.Path("missing.img"), b), ENOENT);
    host::VolumeIdentity id;
    EXPECT_EQ(host::ProbeVolumeIdentity(tree.Path("zero.img"), id), ENOTSUP);
    EXPECT_EQ(host::ProbeVolumeIdentity(tree.Path("missing.img"), id), ENOENT);
    // The codes the device parameters give for the same media.
    DeviceParams d;
    EXPECT_EQ(QueryDeviceParams(tree.Path("zero.img"), d), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(QueryDeviceParams(tree.Path("short.img"), d), ERROR_NOT_READY);
    EXPECT_EQ(QueryDeviceParams(tree.Path("missing.img"), d), ERROR_FILE_NOT_FOUND);
}

// The same image behind a loop device (no mount, so no FAT driver is needed): the boot
// sector's figures, and the device's kind from sysfs. Needs root rights, else skipped.
TEST(FatBlockDevice, DeviceParamsFromTheBootSectorAndTheDevice) {
    TempTree tree;
    FatImage image;
    std::string error;
    Made made = MakeFatImage(tree.Path("fat.img"), 8192,
                             {"-F", "16", "-s", "1", "-n", "LOOPFAT", "-g", "16/32"}, image, error);
    if (made == Made::NoTool)
        GTEST_SKIP() << error;
    ASSERT_EQ(made, Made::Ok) << error;
    cupsd_harness::ProgramResult attach =
        cupsd_harness::RunProgram({"losetup", "--find", "--show", "--read-only", image.path},
                                  {"PATH=/usr/sbin:/sbin:/usr/bin:/bin"});
    if (attach.exitCode != 0)
        GTEST_SKIP() << "no loop device here: " << attach.err;
    std::string device = attach.out.substr(0, attach.out.find('\n'));
    struct Detach {
        std::string device;
        ~Detach() {
            cupsd_harness::RunProgram({"losetup", "-d", device}, {"PATH=/usr/sbin:/sbin"});
        }
    } detach{device};

    host::BlockGeometry g;
    ASSERT_EQ(host::QueryBlockGeometry(device, g), 0);
    EXPECT_EQ(g.sizeSectors, image.totalSectors);
    EXPECT_FALSE(g.partition);
    EXPECT_FALSE(g.removable);
    DeviceParams d;
    ASSERT_EQ(QueryDeviceParams(device, d), NO_ERROR);
    EXPECT_EQ(d.deviceType, DEVTYPE_FIXED);
    EXPECT_EQ(d.reservedSectors, image.reservedSectors);
    EXPECT_EQ(d.rootEntries, image.rootEntries);
    EXPECT_EQ(d.totalSectors, image.totalSectors);
    EXPECT_EQ(d.heads, image.heads);
    EXPECT_EQ(d.sectorsPerTrack, image.sectorsPerTrack);
    // A loop device answers no geometry of its own: the medium's counts the cylinders.
    EXPECT_EQ(d.cylinders, image.totalSectors / (image.heads * image.sectorsPerTrack));
    host::VolumeIdentity id;
    ASSERT_EQ(host::ProbeVolumeIdentity(device, id), 0);
    EXPECT_EQ(id.label, "LOOPFAT");
    EXPECT_EQ(id.serial, image.serial);
}

TEST(VolumeSerial, ComesFromTheUuidText) {
    EXPECT_EQ(host::SerialFromVolumeUuid("ABCD-1234"), 0xABCD1234u);
    EXPECT_EQ(host::SerialFromVolumeUuid("0bad-f00d"), 0x0BADF00Du);
    EXPECT_EQ(host::SerialFromVolumeUuid("3f2a9c1e-77d0-4c2b-9e55-0a1b2c3d4e5f"), 0x3F2A9C1Eu);
    EXPECT_EQ(host::SerialFromVolumeUuid("1234-56"), std::nullopt);
    EXPECT_EQ(host::SerialFromVolumeUuid("12G4-5678"), std::nullopt);
}

TEST(BlockGeometry, RefusesWhatIsNoBlockDevice) {
    TempTree tree;
    tree.File("plain", "x");
    host::BlockGeometry g;
    EXPECT_EQ(host::QueryBlockGeometry(tree.Path("plain"), g), ENOTBLK);
    EXPECT_EQ(host::QueryBlockGeometry(tree.Path("missing"), g), ENOENT);
}

} // namespace
