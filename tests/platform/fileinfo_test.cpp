// SPDX-License-Identifier: MIT
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "core_support.h"
#include "platform/fileinfo.h"
#include "platform/linux/xattrat.h"
#include "platform/paths.h"

namespace {

// One drive C: over a fresh tree, the process at its root; TZ=UTC for the packed dates.
class FileInfoTest : public ::testing::Test {
  protected:
    // Relative names mean the same file to plain system calls and to the Dos calls only because
    // the current directory is the root given to C:. The tests mix both kinds of call, so a failed
    // chdir has to stop the test here.
    void SetUp() override {
        std::string value = "C=" + t.Root();
        scope = std::make_unique<DriveScope>(value.c_str());
        ASSERT_EQ(chdir(t.Root().c_str()), 0);
    }
    // Ends the drive mapping while the tree it points to still exists, since t is destroyed only
    // with the fixture.
    void TearDown() override { scope.reset(); }

    // Uses lstat, so a link would report its own mode and not its target's. The mask drops the
    // file type and keeps the permission bits. If the entry is missing, the failure is recorded
    // and the zeroed struct yields 0.
    mode_t Mode(const std::string& rel) {
        struct stat st {};
        EXPECT_EQ(lstat(t.Path(rel).c_str(), &st), 0);
        return st.st_mode & 07777;
    }

    TzScope tz{"UTC"};
    TempTree t;
    std::unique_ptr<DriveScope> scope;
};

// Each value is checked twice: parsed directly by ReadDosAttrib, and as part of the status from
// DosQueryPathInfo. Values with embedded zero bytes are built with an explicit length, because a
// plain literal would end at the first zero. Malformed text yields 0 and no error, so a damaged
// attribute never makes a file unreadable to a query.
TEST_F(FileInfoTest, DosAttribForms) {
    struct Case {
        std::string value;
        uint32_t attr;
    } cases[] = {
        {"0x22", FILE_HIDDEN | FILE_ARCHIVED},
        {std::string("0x22\0", 5), FILE_HIDDEN | FILE_ARCHIVED},
        {"0X4", FILE_SYSTEM},
        {"0x27", FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED}, // read-only comes from the mode
        {"0x10", 0},                                         // so does directory
        {std::string("0x20\0\x04\0\x04\0\0\0\x11\x22", 14), FILE_ARCHIVED}, // Samba's binary form
        {"22", 0},
        {"0x", 0},
        {"0xZZ", 0},
        {"0x2 ", 0},
        {"0x000000002", 0}, // more than 32 bits of digits
        {"", 0},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // A new file for each case, so that no attribute value carries over from the case before.
        std::string name = "f" + std::to_string(i++);
        t.File(name);
        t.Xattr(name, "user.DOSATTRIB", c.value);
        EXPECT_EQ(ReadDosAttrib(AT_FDCWD, name.c_str()), c.attr);
        FileStatus st;
        ASSERT_EQ(DosQueryPathInfo(name, FIL_STANDARD, st), NO_ERROR);
        EXPECT_EQ(st.attrFile, c.attr);
    }
}

// Read-only follows the owner's write bit alone: 0466 lacks 0200 and is read-only, while 0200 has
// it and is not, although nobody may read that file.
TEST_F(FileInfoTest, StatusOfFilesDirectoriesAndLinks) {
    t.File("plain", std::string(5000, 'x'), 0644);
    t.File("ro", "", 0444);
    t.File("owner-ro", "", 0466); // others may write, the owner may not: read-only
    t.File("write-only", "", 0200);
    t.Dir("dir");
    t.Xattr("dir", "user.DOSATTRIB", "0x2");
    t.Link("dir", "link");
    t.Times("plain", 951831931, 951800000);
    // Growing the file from 5000 bytes to 1 MiB adds no data blocks, which makes size and
    // allocation differ. It also updates the modification time, so the times have to be set again
    // afterwards.
    ASSERT_EQ(truncate(t.Path("plain").c_str(), 1 << 20), 0); // sparse beyond its data
    t.Times("plain", 951831931, 951800000);

    struct Case {
        const char* name;
        uint32_t attr;
    } cases[] = {{"plain", 0},
                 {"ro", FILE_READONLY},
                 {"owner-ro", FILE_READONLY},
                 {"write-only", 0},
                 {"dir", FILE_DIRECTORY | FILE_HIDDEN},
                 {"link", 0}}; // a link to a directory is no directory
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileStatus st;
        ASSERT_EQ(DosQueryPathInfo(c.name, FIL_STANDARD, st), NO_ERROR);
        EXPECT_EQ(st.attrFile, c.attr);
    }

    FileStatus st;
    // The name on disk is lower case; the query has to find it without regard to case.
    ASSERT_EQ(DosQueryPathInfo("PLAIN", FIL_STANDARD, st), NO_ERROR);
    EXPECT_EQ(st.cbFile, 1u << 20);
    struct stat raw {};
    // An independent reading from the kernel for the fields that cannot be known in advance.
    // st_blocks counts units of 512 bytes whatever the block size of the file system is.
    ASSERT_EQ(stat("plain", &raw), 0);
    EXPECT_EQ(st.cbFileAlloc, static_cast<uint64_t>(raw.st_blocks) * 512);
    EXPECT_LT(st.cbFileAlloc, st.cbFile);
    // 951831931 is 2000-02-29 13:45:31 UTC. The year is counted from 1980, so 2000 is stored as
    // 20, followed by month 2 and day 29.
    EXPECT_EQ(st.fdateLastWrite.value, ((20 << 9) | (2 << 5) | 29));
    // Seconds are stored in steps of two, so 31 becomes 15 and the odd second is lost. The mtime
    // field checked next keeps the full value.
    EXPECT_EQ(st.ftimeLastWrite.value, ((13 << 11) | (45 << 5) | 15));
    EXPECT_EQ(st.mtime, 951831931);
    EXPECT_EQ(st.atime, 951800000);
    EXPECT_EQ(st.fdateLastAccess.Day(), 29u);
    EXPECT_EQ(st.ftimeLastAccess.Hours(), 4u);
    EXPECT_EQ(st.dev, raw.st_dev);
    EXPECT_EQ(st.ino, raw.st_ino);
    EXPECT_FALSE(st.isSymlink);
    // The size of the extended attributes is filled in only at level FIL_QUERYEASIZE; at
    // FIL_STANDARD it stays 0.
    EXPECT_EQ(st.cbList, 0u);
    struct statx sx {};
    ASSERT_EQ(statx(AT_FDCWD, "plain", 0, STATX_BTIME, &sx), 0);
    // Not every file system records a creation time. statx says in stx_mask whether it did, and
    // the packed date must be 0 where it did not.
    if (sx.stx_mask & STATX_BTIME) {
        EXPECT_NE(st.fdateCreation.value, 0);
    } else {
        EXPECT_EQ(st.fdateCreation.value, 0);
    }

    // st still holds the 1 MiB size from the query above, so this also shows that a query
    // overwrites old values with zero.
    ASSERT_EQ(DosQueryPathInfo("dir", FIL_STANDARD, st), NO_ERROR);
    EXPECT_EQ(st.cbFile, 0u); // OS/2 directories have no size
    EXPECT_EQ(st.cbFileAlloc, 0u);

    ASSERT_EQ(DosQueryPathInfo("link", FIL_STANDARD, st), NO_ERROR);
    EXPECT_TRUE(st.isSymlink);
    EXPECT_EQ(st.cbFile, 3u); // the link's own size: "dir"

    // A missing last component and a missing directory on the way to it give different errors, and
    // callers can tell them apart.
    EXPECT_EQ(DosQueryPathInfo("missing", FIL_STANDARD, st), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosQueryPathInfo("nodir\\missing", FIL_STANDARD, st), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosQueryPathInfo("plain", 3, st), ERROR_INVALID_LEVEL);
}

// Both ways of reaching an entry's attributes: the *xattrat calls and the path form.
class EaSizeTest : public FileInfoTest, public ::testing::WithParamInterface<bool> {
  protected:
    // The base fixture goes first because it builds the drive. An ASSERT failing in there returns
    // only from the base SetUp, so this function would still go on to set the switch.
    void SetUp() override {
        FileInfoTest::SetUp();
        host::UseXattrPathForm(GetParam());
    }
    // The switch is not part of the fixture, so it is put back by hand; otherwise later tests in
    // the same process would run with the path form.
    void TearDown() override {
        host::UseXattrPathForm(false);
        FileInfoTest::TearDown();
    }
};

// A list takes 4 bytes even when empty. Each attribute adds 8 bytes, its name without the "user."
// prefix plus a zero byte, and its value, rounded up to a multiple of 4. DOSATTRIB and names
// outside "user." do not count, so "two" comes to 4 + 16 + 16 = 36.
TEST_P(EaSizeTest, ListSize) {
    t.Dir("sub");
    t.File("sub/none");
    t.File("sub/dosonly");
    t.Xattr("sub/dosonly", "user.DOSATTRIB", "0x2");
    t.File("sub/two");
    t.Xattr("sub/two", "user.a", "xyz");   // 4+1+1+2 + 1+1 + 3 = 13 -> 16
    t.Xattr("sub/two", "user.longer", ""); // 4+1+1+2 + 6+1 + 0 = 15 -> 16
    t.Xattr("sub/two", "user.DOSATTRIB", "0x20");
    t.Xattr("sub/two", "trusted.ignored", "not a user attribute");
    t.File("sub/exact");
    // 112 is already a multiple of 4, so nothing may be added; rounding that always pads would
    // give 116 here.
    t.Xattr("sub/exact", "user.abc", std::string(100, 'v')); // 4+1+1+2 + 3+1 + 100 = 112
    // The target is relative to the directory of the link, so it names sub/two. The expected size
    // of 4 shows that the link is not followed to the attributes there.
    t.Link("two", "sub/link");

    // The names below exist only in sub while the current directory is the root of the tree, so
    // they are found only if the descriptor is really used for the lookup.
    int dir = open(t.Path("sub").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    struct Case {
        const char* name;
        uint32_t size;
    } cases[] = {
        {"none", 4}, {"dosonly", 4}, {"two", 4 + 16 + 16}, {"exact", 4 + 112}, {"link", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EaListSize(dir, c.name), c.size);
        FileStatus st;
        ASSERT_EQ(FileStatusAt(dir, c.name, FIL_QUERYEASIZE, st), NO_ERROR);
        EXPECT_EQ(st.cbList, c.size);
    }
    // DOSATTRIB is left out of the list size, yet it must still be readable through the same
    // descriptor.
    EXPECT_EQ(ReadDosAttrib(dir, "two"), FILE_ARCHIVED);
    close(dir);
}

INSTANTIATE_TEST_SUITE_P(XattrForms, EaSizeTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PathForm" : "AtCalls"; });

// Every file starts with 0x117. Setting attributes replaces the hidden, system and archived bits,
// drops the read-only (0x1) and directory (0x10) bits and keeps 0x100. For FILE_SYSTEM with
// FILE_ARCHIVED this gives 0x100 + 0x4 + 0x20 = 0x124. Read-only goes into the file mode instead.
TEST_F(FileInfoTest, SetAttributesRoundTrip) {
    struct Case {
        uint32_t attr;
        mode_t before, after;
        const char* dosattrib; // nullptr: no attribute left
    } cases[] = {
        {FILE_HIDDEN, 0644, 0644, "0x102"}, // Samba's "temporary" (0x100) is not ours to drop
        {FILE_SYSTEM | FILE_ARCHIVED, 0644, 0644, "0x124"},
        {FILE_READONLY, 0666, 0444, "0x100"}, // read-only takes every write bit
        {FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED, 0640, 0440, "0x126"},
        {0, 0444, 0644, "0x100"},                              // writable again: for the owner
        {FILE_DIRECTORY | FILE_ARCHIVED, 0600, 0600, "0x120"}, // the directory bit is not set
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attr);
        std::string name = "f" + std::to_string(i++);
        t.File(name, "", c.before);
        t.Xattr(name, "user.DOSATTRIB", "0x117"); // read-only, hidden, system, temporary, dir
        // The dates of a new FileStatus are zero, which means "leave unchanged", so only the
        // attributes are set here.
        FileStatus in;
        in.attrFile = c.attr;
        ASSERT_EQ(DosSetPathInfo(name, FIL_STANDARD, in), NO_ERROR);
        EXPECT_EQ(Mode(name), c.after);
        EXPECT_EQ(t.XattrValue(name, "user.DOSATTRIB"), c.dosattrib);
        FileStatus out;
        ASSERT_EQ(DosQueryPathInfo(name, FIL_STANDARD, out), NO_ERROR);
        EXPECT_EQ(out.attrFile, c.attr & ~FILE_DIRECTORY);
    }
}

TEST_F(FileInfoTest, SetAttributesOnAFreshFileAndUnchangedValues) {
    t.File("fresh");
    FileStatus in;
    in.attrFile = FILE_HIDDEN;
    ASSERT_EQ(DosSetPathInfo("FRESH", FIL_STANDARD, in), NO_ERROR);
    // There was no earlier value with bits to keep, so the text holds just the hidden bit.
    EXPECT_EQ(t.XattrValue("fresh", "user.DOSATTRIB"), "0x2");
    in.attrFile = 0;
    ASSERT_EQ(DosSetPathInfo("fresh", FIL_STANDARD, in), NO_ERROR);
    // With no bit left the attribute is removed, not stored as zero. In the round trip above 0x100
    // survives, which is why a value remains there.
    EXPECT_FALSE(t.HasXattr("fresh", "user.DOSATTRIB"));
    ASSERT_EQ(DosSetPathInfo("fresh", FIL_STANDARD, in), NO_ERROR); // nothing to remove

    // Samba's binary value is kept as it is when the bits do not change.
    const std::string blob("0x20\0\x04\0\x04\0\0\0\x11\x22", 14);
    t.Xattr("fresh", "user.DOSATTRIB", blob);
    in.attrFile = FILE_ARCHIVED;
    ASSERT_EQ(DosSetPathInfo("fresh", FIL_STANDARD, in), NO_ERROR);
    // The text at the start of the blob already says 0x20, which equals FILE_ARCHIVED. Writing it
    // anyway would replace the blob by plain text and lose the bytes behind the number.
    EXPECT_EQ(t.XattrValue("fresh", "user.DOSATTRIB"), blob);
}

TEST_F(FileInfoTest, SymbolicLinksAreNeverChangedThrough) {
    t.File("target", "data", 0644);
    t.Link("target", "link");
    FileStatus in;
    in.attrFile = FILE_READONLY;
    // A link has no read-only state of its own to change, so the request succeeds without effect,
    // and the target's mode must not change in its place.
    ASSERT_EQ(DosSetPathInfo("link", FIL_STANDARD, in), NO_ERROR);
    EXPECT_EQ(Mode("target"), 0644);
    in.attrFile = FILE_HIDDEN;
    // Linux allows "user." attributes on regular files and directories only, so hidden cannot be
    // stored on the link. The call has to report that and not fall back to the target.
    EXPECT_EQ(DosSetPathInfo("link", FIL_STANDARD, in), ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(t.HasXattr("target", "user.DOSATTRIB"));
    in.attrFile = 0;
    in.fdateLastWrite.value = (21 << 9) | (5 << 5) | 6; // 2001-05-06 07:08:10
    in.ftimeLastWrite.value = (7 << 11) | (8 << 5) | 5;
    // Gives the target a known time that differs from the new date, so that a write through the
    // link would show.
    t.Times("target", 1000000000, 1000000000);
    ASSERT_EQ(DosSetPathInfo("link", FIL_STANDARD, in), NO_ERROR);
    struct stat st {};
    // lstat reads the link's own time, which must have changed; the stat after it follows the link
    // and must find the target's old time.
    ASSERT_EQ(lstat(t.Path("link").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 989132890);
    ASSERT_EQ(stat(t.Path("target").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1000000000);

    // Deleting a link removes the link.
    ASSERT_EQ(DosDelete("LINK"), NO_ERROR);
    EXPECT_NE(lstat(t.Path("link").c_str(), &st), 0);
    EXPECT_EQ(stat(t.Path("target").c_str(), &st), 0);
}

TEST_F(FileInfoTest, SetDates) {
    t.File("f");
    // utimensat takes the access time first and the modification time second. The odd nanoseconds
    // serve as markers: a time rewritten from a packed date has no fraction, so a needless write
    // would wipe them out.
    struct timespec ts[2] = {{1000000000, 123}, {1000000000, 456}};
    ASSERT_EQ(utimensat(AT_FDCWD, "f", ts, 0), 0);
    FileStatus in;
    ASSERT_EQ(DosSetPathInfo("f", FIL_STANDARD, in), NO_ERROR); // zero dates: unchanged
    struct statx sx {};
    ASSERT_EQ(statx(AT_FDCWD, "f", 0, STATX_BASIC_STATS, &sx), 0);
    EXPECT_EQ(sx.stx_mtime.tv_nsec, 456u);
    EXPECT_EQ(sx.stx_atime.tv_nsec, 123u);

    in.fdateLastWrite.value = (21 << 9) | (5 << 5) | 6; // 2001-05-06 07:08:10
    in.ftimeLastWrite.value = (7 << 11) | (8 << 5) | 5;
    // The time of day stays zero next to a date that is set, which means midnight and not
    // "unchanged". The year is 1980 + 44 = 2024, a leap year, so February 29 is valid.
    in.fdateLastAccess.value = (44 << 9) | (2 << 5) | 29; // 2024-02-29 00:00:00
    ASSERT_EQ(DosSetPathInfo("f", FIL_STANDARD, in), NO_ERROR);
    ASSERT_EQ(statx(AT_FDCWD, "f", 0, STATX_BASIC_STATS, &sx), 0);
    EXPECT_EQ(sx.stx_mtime.tv_sec, 989132890);
    EXPECT_EQ(sx.stx_atime.tv_sec, 1709164800);

    // The same packed value again changes nothing, not even the fraction of a second.
    ts[1] = {989132890, 999};
    // ts[0] still carries the old access time, so in the next call one date differs from the file
    // and the other does not. The write time must be left alone even then.
    ASSERT_EQ(utimensat(AT_FDCWD, "f", ts, 0), 0);
    ASSERT_EQ(DosSetPathInfo("f", FIL_STANDARD, in), NO_ERROR);
    ASSERT_EQ(statx(AT_FDCWD, "f", 0, STATX_BASIC_STATS, &sx), 0);
    EXPECT_EQ(sx.stx_mtime.tv_nsec, 999u);

    FileStatus bad;
    bad.fdateLastWrite.value = (21 << 9) | (13 << 5) | 6; // month 13
    EXPECT_EQ(DosSetPathInfo("f", FIL_STANDARD, bad), ERROR_INVALID_PARAMETER);
    // Starts from an empty status again, so that the refusal can come only from the field set next
    // and not from the bad month.
    bad = FileStatus();
    bad.fdateLastWrite.value = (21 << 9) | (5 << 5) | 6;
    bad.ftimeLastWrite.value = (24 << 11); // hour 24
    EXPECT_EQ(DosSetPathInfo("f", FIL_STANDARD, bad), ERROR_INVALID_PARAMETER);
    bad = FileStatus();
    bad.attrFile = 0x08; // a volume label is no file attribute
    EXPECT_EQ(DosSetPathInfo("f", FIL_STANDARD, bad), ERROR_INVALID_PARAMETER);
    // FIL_QUERYEASIZE is a level for queries; setting accepts only FIL_STANDARD of the two.
    EXPECT_EQ(DosSetPathInfo("f", FIL_QUERYEASIZE, in), ERROR_INVALID_LEVEL);
    EXPECT_EQ(DosSetPathInfo("missing", FIL_STANDARD, in), ERROR_FILE_NOT_FOUND);
}

// An owner who is not root needs write permission to change the attribute: clearing read-only
// must come first, setting it last.
TEST_F(FileInfoTest, SetAttributesAsTheOwner) {
    t.File("mine", "", 0644);
    // The file must belong to the user the child turns into, because only the owner or root may
    // change its mode. Giving it away takes root.
    ASSERT_EQ(chown(t.Path("mine").c_str(), kNobody, kNobody), 0);
    std::string root = t.Root();
    // Giving up root cannot be undone, so it happens in a child. The child reports through its
    // exit code: 77 for "cannot be tested here", other non-zero values for the step that failed.
    int rc = RunInChild([&] {
        if (!BecomeNobody())
            return 77;
        if (chdir(root.c_str()) != 0)
            return 10;
        FileStatus in;
        // Starts from mode 0644. If the mode went to 0444 first, the owner could no longer write
        // the hidden bit.
        in.attrFile = FILE_READONLY | FILE_HIDDEN;
        if (DosSetPathInfo("mine", FIL_STANDARD, in) != NO_ERROR)
            return 11;
        // Now the mode is 0444, so the write bit has to come back before the attribute can be
        // changed from hidden to archived.
        in.attrFile = FILE_ARCHIVED;
        if (DosSetPathInfo("mine", FIL_STANDARD, in) != NO_ERROR)
            return 12;
        return 0;
    });
    if (rc == 77)
        GTEST_SKIP() << "cannot become an unprivileged user";
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(Mode("mine"), 0644);
    EXPECT_EQ(t.XattrValue("mine", "user.DOSATTRIB"), "0x20");
}

TEST_F(FileInfoTest, AttributesWhereNoneCanBeKept) {
    ASSERT_EQ(mkfifo(t.Path("fifo").c_str(), 0644), 0);
    FileStatus in;
    in.attrFile = FILE_SYSTEM;
    // A FIFO cannot hold "user." attributes, so the system bit has no place to go. Read-only needs
    // just the mode and therefore works on the same file.
    EXPECT_EQ(DosSetPathInfo("fifo", FIL_STANDARD, in), ERROR_NOT_SUPPORTED);
    in.attrFile = FILE_READONLY;
    EXPECT_EQ(DosSetPathInfo("fifo", FIL_STANDARD, in), NO_ERROR);
    EXPECT_EQ(Mode("fifo"), 0444);

    // A file system without user attributes, mounted where only this child sees it.
    t.Dir("ramfs");
    std::string mnt = t.Path("ramfs");
    int rc = RunInChild([&] {
        // The child gets its own mount namespace, and marking all mounts private keeps the new one
        // from spreading back to the parent. The ramfs goes away with the child.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", mnt.c_str(), "ramfs", 0, nullptr) != 0)
            return 77;
        int fd = open((mnt + "/file").c_str(), O_CREAT | O_WRONLY, 0644);
        close(fd);
        FileStatus st;
        st.attrFile = FILE_HIDDEN;
        if (DosSetPathInfo("ramfs\\file", FIL_STANDARD, st) != ERROR_NOT_SUPPORTED)
            return 10;
        st.attrFile = FILE_READONLY;
        if (DosSetPathInfo("ramfs\\file", FIL_STANDARD, st) != NO_ERROR)
            return 11;
        // Where attributes are not supported, a query still succeeds: read-only comes from the
        // mode, and the list size is the 4 bytes of an empty list. st is used again, so the result
        // must come from this query.
        if (DosQueryPathInfo("ramfs\\FILE", FIL_QUERYEASIZE, st) != NO_ERROR ||
            st.attrFile != FILE_READONLY || st.cbList != 4)
            return 12;
        return 0;
    });
    if (rc == 77)
        GTEST_SKIP() << "cannot mount a ramfs here";
    EXPECT_EQ(rc, 0);
}

TEST_F(FileInfoTest, Delete) {
    t.File("plain");
    t.File("ro", "", 0444);
    t.Dir("dir");
    struct stat st {};
    ASSERT_EQ(DosDelete("PLAIN"), NO_ERROR);
    EXPECT_NE(lstat(t.Path("plain").c_str(), &st), 0);
    // Unix asks only for write permission on the directory when a file is removed, so this refusal
    // has to come from a check of the file's own mode.
    EXPECT_EQ(DosDelete("ro"), ERROR_ACCESS_DENIED); // read-only, as on OS/2
    EXPECT_EQ(lstat(t.Path("ro").c_str(), &st), 0);
    EXPECT_EQ(DosDelete("dir"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosDelete("missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosDelete("nodir\\missing"), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileInfoTest, DeleteDir) {
    t.Dir("empty");
    t.Dir("full");
    t.File("full/x");
    t.File("file");
    t.Dir("here");
    struct stat st {};
    ASSERT_EQ(DosDeleteDir("EMPTY"), NO_ERROR);
    EXPECT_NE(lstat(t.Path("empty").c_str(), &st), 0);
    EXPECT_EQ(DosDeleteDir("full"), ERROR_DIR_NOT_EMPTY);
    // A file in place of a directory gives the same error as a missing one.
    EXPECT_EQ(DosDeleteDir("file"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosDeleteDir("missing"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosDeleteDir("\\"), ERROR_ACCESS_DENIED);
    ASSERT_EQ(chdir("here"), 0);
    // Linux would remove an empty current directory when it is named by its full path, so the
    // refusal needs a check of its own. It must recognise the directory in both spellings, by
    // drive path and as ".".
    EXPECT_EQ(DosDeleteDir("C:\\here"), ERROR_CURRENT_DIRECTORY);
    EXPECT_EQ(DosDeleteDir("."), ERROR_CURRENT_DIRECTORY);
    EXPECT_EQ(lstat(t.Path("here").c_str(), &st), 0);
}

} // namespace
