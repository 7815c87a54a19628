// SPDX-License-Identifier: MIT
#include "platform/fsinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/statvfs.h>

#include "../scoped_env.h"
#include "platform/drives.h"
#include "temptree.h"

namespace {

// T: is a temporary directory, G: a directory that is gone.
class FsInfo : public ::testing::Test {
  protected:
    void SetUp() override {
        // G:'s directory exists while the map is loaded and is removed straight after. The drive
        // therefore stays mapped with nothing behind it, which the tests expect as ERROR_NOT_READY
        // and not as ERROR_INVALID_DRIVE.
        dir_.Dir("gone");
        map_ = "C=/;T=" + dir_.Root() + ";G=" + dir_.Root() + "/gone";
        env_ = std::make_unique<ScopedEnv>("KORVANE_DRIVES", map_.c_str());
        ReloadDriveMap();
        dir_.Remove("gone");
    }
    void TearDown() override {
        // The ScopedEnv goes before the reload, so the map is read again without this test's
        // value; the other way round, T: and G: would still be in it.
        env_.reset();
        ReloadDriveMap();
    }
    TempTree dir_;
    std::string map_;
    std::unique_ptr<ScopedEnv> env_;
};

// Drive numbers count from 1 for A:, so T: is 20 and G: is 7.
constexpr uint32_t kT = 'T' - 'A' + 1;
constexpr uint32_t kG = 'G' - 'A' + 1;

} // namespace

TEST_F(FsInfo, AllocationMatchesStatvfs) {
    FSALLOCATE a;
    ASSERT_EQ(DosQueryFSInfo(kT, FSIL_ALLOC, &a, sizeof a), NO_ERROR);
    struct statvfs sv {};
    ASSERT_EQ(statvfs(dir_.Root().c_str(), &sv), 0);
    EXPECT_EQ(a.cbSector, 512);
    // statvfs counts blocks in units of f_frsize, not f_bsize, so both products use the former.
    uint64_t total = static_cast<uint64_t>(sv.f_blocks) * sv.f_frsize;
    uint64_t avail = static_cast<uint64_t>(sv.f_bavail) * sv.f_frsize;
    // Units grow only to keep the counts in 32 bits: at most one unit is lost.
    uint64_t unit = uint64_t{a.cSectorUnit} * a.cbSector;
    // The subtraction is unsigned: a total rounded up would wrap to a huge number and fail here
    // too. With 8 sectors of 512 bytes to a unit, up to 4096 bytes may be missing.
    EXPECT_LE(total - FsTotalBytes(a), unit);
    // Other programs write to the same file system meanwhile.
    uint64_t got = FsAvailableBytes(a);
    // The smaller value is taken from the larger because both are unsigned. The tolerance is 64
    // MiB in either direction.
    EXPECT_LT(got > avail ? got - avail : avail - got, 64ull << 20);
    EXPECT_EQ(a.idFileSystem, static_cast<uint32_t>(sv.f_fsid));
}

TEST_F(FsInfo, VolumeRecord) {
    FSINFO v;
    ASSERT_EQ(DosQueryFSInfo(kT, FSIL_VOLSER, &v, sizeof v), NO_ERROR);
    EXPECT_LE(v.cchLabel, 11);
    // The count leaves out the terminating null, and the label must be terminated even at its full
    // 11 characters.
    EXPECT_EQ(std::strlen(v.szVolLabel), v.cchLabel);
}

TEST_F(FsInfo, Errors) {
    FSALLOCATE a;
    // Each row spoils one argument of a request that is otherwise good: an unmapped drive (Q: is
    // 17), a number past Z:, a drive without its directory, an unknown level, and for both levels
    // a buffer one byte short.
    const struct {
        uint32_t drive, level, size;
        APIRET rc;
    } cases[] = {
        {'Q' - 'A' + 1, FSIL_ALLOC, sizeof a, ERROR_INVALID_DRIVE},
        {27, FSIL_ALLOC, sizeof a, ERROR_INVALID_DRIVE},
        {kG, FSIL_ALLOC, sizeof a, ERROR_NOT_READY},
        {kT, 3, sizeof a, ERROR_INVALID_LEVEL},
        {kT, FSIL_ALLOC, sizeof a - 1, ERROR_BUFFER_OVERFLOW},
        {kT, FSIL_VOLSER, sizeof(FSINFO) - 1, ERROR_BUFFER_OVERFLOW},
    };
    for (const auto& c : cases) {
        alignas(8) unsigned char buf[64];
        EXPECT_EQ(DosQueryFSInfo(c.drive, c.level, buf, c.size), c.rc)
            << c.drive << "/" << c.level << "/" << c.size;
    }
}

TEST_F(FsInfo, AttachByNameAndNumber) {
    FsAttachInfo info;
    // A lower-case letter is accepted and comes back as "T:" in deviceName.
    ASSERT_EQ(DosQueryFSAttach("t:", 0, FSAIL_QUERYNAME, info), NO_ERROR);
    const DriveInfo* d = DriveOf('T');
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(info.iType, d->remote ? FSAT_REMOTEDRV : FSAT_LOCALDRV);
    EXPECT_EQ(info.deviceName, "T:");
    EXPECT_FALSE(info.fsdName.empty());
    // The drive map may not know the type, but fsdName has to be filled in even then.
    if (!d->fsType.empty()) {
        EXPECT_EQ(info.fsdName, d->fsType);
    }

    FsAttachInfo byNumber;
    // At this level the drive comes from the number and the name stays empty.
    ASSERT_EQ(DosQueryFSAttach("", kT, FSAIL_DRVNUMBER, byNumber), NO_ERROR);
    EXPECT_EQ(byNumber.fsdName, info.fsdName);

    EXPECT_EQ(DosQueryFSAttach("Q:", 0, FSAIL_QUERYNAME, info), ERROR_INVALID_DRIVE);
    // A letter without its colon is refused in the same way as an unmapped drive.
    EXPECT_EQ(DosQueryFSAttach("T", 0, FSAIL_QUERYNAME, info), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosQueryFSAttach("G:", 0, FSAIL_QUERYNAME, info), ERROR_NOT_READY);
    EXPECT_EQ(DosQueryFSAttach("T:", 0, 9, info), ERROR_INVALID_LEVEL);
}
