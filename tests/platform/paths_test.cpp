// SPDX-License-Identifier: MIT
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "core_support.h"
#include "platform/drives.h"
#include "platform/fileinfo.h"
#include "platform/find.h"
#include "platform/paths.h"

namespace {

std::string Cwd() {
    // With a null buffer and size 0 glibc allocates as much as the name needs, and the caller must
    // free it. A failure gives an empty string.
    char* c = getcwd(nullptr, 0);
    std::string s = c ? c : "";
    free(c);
    return s;
}

// Two drives over real trees; the process starts at C:'s root.
class PathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        c.Dir("Mixed");
        c.Dir("Mixed/Sub");
        c.File("Mixed/Sub/File.c", "x");
        // Two directories that differ in case alone: a name spelled exactly must reach its own
        // one, which the differently named files inside prove.
        c.Dir("Case");
        c.Dir("CASE");
        c.File("Case/in-lower", "");
        c.File("CASE/in-upper", "");
        // On Linux a backslash is an ordinary character in a name, so this is one file in the root
        // and not a file "slash" in a directory "back".
        c.File("back\\slash", "literal");
        c.Dir("dir\\name");
        // Docs and docs both match DOCS once case is ignored. A path that goes on below DOCS has
        // to pass over the file and take the directory.
        c.File("Docs", "a file, not a directory");
        c.Dir("docs");
        c.Dir("Büro");
        c.File("Büro/Plan.txt", "");
        c.Dir("ÄÖ");
        d.Dir("sub");
        d.Dir("sub/deeper");
        // E: is mapped to a root that does not exist, which the tests tell apart from a letter
        // that is not mapped at all.
        std::string value = "C=" + c.Root() + ";D=" + d.Root() + ";E=/no/such/korvane/root";
        scope = std::make_unique<DriveScope>(value.c_str());
        // The current drive follows from the process's directory, so a test that starts outside
        // the mapped roots would have none.
        ASSERT_EQ(chdir(c.Root().c_str()), 0);
    }
    void TearDown() override { scope.reset(); }

    TempTree c, d;
    std::unique_ptr<DriveScope> scope;
};

TEST_F(PathsTest, Resolution) {
    // A path with neither drive nor leading separator resolves to a host path relative to the
    // process's directory, here C:'s root. One with a drive or a leading backslash gives an
    // absolute host path, so those rows are built from the roots.
    const std::string C = c.Root(), D = d.Root();
    struct Case {
        std::string os2;
        APIRET rc;
        std::string host;
    } cases[] = {
        {"Mixed\\Sub\\File.c", NO_ERROR, "Mixed/Sub/File.c"},
        {"mixed\\SUB\\file.C", NO_ERROR, "Mixed/Sub/File.c"}, // case ignored, spelling kept
        {"MIXED/sub/FILE.c", NO_ERROR, "Mixed/Sub/File.c"},   // both separators
        {"C:\\MIXED\\SUB", NO_ERROR, C + "/Mixed/Sub"},       // absolute stays absolute
        {"c:\\mixed\\\\sub\\", NO_ERROR, C + "/Mixed/Sub"},
        {"\\Mixed\\Sub", NO_ERROR, C + "/Mixed/Sub"},
        {"Case\\in-lower", NO_ERROR, "Case/in-lower"}, // exact name first
        {"CASE\\in-upper", NO_ERROR, "CASE/in-upper"},
        {"DOCS\\x", NO_ERROR, "docs/x"},               // the match that is a directory
        {"Mixed\\NEW.TXT", NO_ERROR, "Mixed/NEW.TXT"}, // to be created: as spelled
        {"Mixed\\Nope\\NEW.TXT", ERROR_PATH_NOT_FOUND, ""},
        {"Mixed\\Sub\\File.c\\x", ERROR_PATH_NOT_FOUND, ""}, // a file on the way
        {"back\\slash", NO_ERROR, "back\\slash"},            // a Linux name, taken whole
        {"BÜRO\\PLAN.TXT", NO_ERROR, "Büro/Plan.txt"},       // case in the user's language
        {"äö\\x", NO_ERROR, "ÄÖ/x"},                         // letters beyond ASCII alone
        {"B\xDCRO\\x", ERROR_PATH_NOT_FOUND, ""},            // a byte that is no character

        {"..", NO_ERROR, "."}, // never above the root
        {"..\\..\\Mixed", NO_ERROR, "Mixed"},
        {"Mixed\\Sub\\..\\..\\Case\\.\\in-lower", NO_ERROR, "Case/in-lower"},
        {".", NO_ERROR, "."},
        {"C:\\", NO_ERROR, C},
        {"C:\\..", NO_ERROR, C},
        {"D:\\SUB\\Deeper", NO_ERROR, D + "/sub/deeper"},
        {"d:sub", NO_ERROR, D + "/sub"}, // D: stands at its root
        {"Q:\\x", ERROR_INVALID_DRIVE, ""},
        {"E:\\x", ERROR_NOT_READY, ""},
        {"", ERROR_PATH_NOT_FOUND, ""},
        {std::string("Mix\0ed", 6), ERROR_INVALID_NAME, ""},
    };
    // The row with a null inside its name is built with an explicit length of 6; a plain literal
    // would end at "Mix" and test another name.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.os2);
        std::string host = "unchanged";
        EXPECT_EQ(ResolveOs2Path(k.os2, host), k.rc);
        // The output is compared after success alone, so the empty host strings in the failing
        // rows make no claim.
        if (k.rc == NO_ERROR) {
            EXPECT_EQ(host, k.host);
        }
    }
}

TEST_F(PathsTest, ResolvedRecord) {
    ResolvedPath r;
    ASSERT_EQ(ResolveOs2PathAt("mixed\\sub\\FILE.C", r), NO_ERROR);
    EXPECT_EQ(r.drive, 'C');
    // rel starts with a backslash, leaves out the drive and takes the spelling found on disk
    // instead of the caller's.
    EXPECT_EQ(r.rel, "\\Mixed\\Sub\\File.c");
    EXPECT_EQ(r.name, "File.c");
    EXPECT_TRUE(r.exists);
    EXPECT_FALSE(r.AtRoot());
    struct stat st {};
    // dirFd is the directory that holds the last component, so dirFd and name together reach the
    // file without its full path.
    EXPECT_EQ(fstatat(r.dirFd, r.name.c_str(), &st, 0), 0);

    // The same record is used again, so a value left over from the call before, such as exists,
    // would show up here.
    ASSERT_EQ(ResolveOs2PathAt("D:\\sub\\new", r), NO_ERROR);
    EXPECT_EQ(r.rel, "\\sub\\new");
    EXPECT_FALSE(r.exists);

    // A root has no last component to look up; AtRoot tells callers so, and rel is a single
    // backslash.
    ASSERT_EQ(ResolveOs2PathAt("D:\\", r), NO_ERROR);
    EXPECT_TRUE(r.AtRoot());
    EXPECT_EQ(r.rel, "\\");
}

TEST_F(PathsTest, CurrentDriveAndDirectories) {
    uint32_t drive = 0, map = 0;
    ASSERT_EQ(DosQueryCurrentDisk(&drive, &map), NO_ERROR);
    EXPECT_EQ(drive, 3u);
    // Bit 0 stands for A:, so C: and D: give 4 + 8 = 12. E: is mapped but missing from the set
    // because its root does not exist.
    EXPECT_EQ(map, (1u << 2) | (1u << 3));

    std::string dir = "x";
    ASSERT_EQ(DosSetCurrentDir("mixed\\sub"), NO_ERROR);
    EXPECT_EQ(Cwd(), c.Path("Mixed/Sub"));
    // Drive 0 means the current one. The answer has no drive and no leading backslash, so a root
    // reads as an empty string.
    ASSERT_EQ(DosQueryCurrentDir(0, dir), NO_ERROR);
    EXPECT_EQ(dir, "Mixed\\Sub");

    // Another drive's directory changes without moving the process.
    ASSERT_EQ(DosSetCurrentDir("D:\\SUB"), NO_ERROR);
    EXPECT_EQ(Cwd(), c.Path("Mixed/Sub"));
    ASSERT_EQ(DosQueryCurrentDir(4, dir), NO_ERROR);
    EXPECT_EQ(dir, "sub");
    ASSERT_EQ(DosSetCurrentDir("D:deeper"), NO_ERROR); // relative to D:'s own directory
    ASSERT_EQ(DosQueryCurrentDir(4, dir), NO_ERROR);
    EXPECT_EQ(dir, "sub\\deeper");
    // A failed change must leave the directory remembered for D: as it was.
    EXPECT_EQ(DosSetCurrentDir("D:\\nothing"), ERROR_PATH_NOT_FOUND);
    ASSERT_EQ(DosQueryCurrentDir(4, dir), NO_ERROR);
    EXPECT_EQ(dir, "sub\\deeper");

    // Making D: current moves into its directory; C: keeps its own.
    ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
    EXPECT_EQ(Cwd(), d.Path("sub/deeper"));
    // The map pointer may be null when the drive alone is wanted.
    ASSERT_EQ(DosQueryCurrentDisk(&drive, nullptr), NO_ERROR);
    EXPECT_EQ(drive, 4u);
    ASSERT_EQ(DosQueryCurrentDir(3, dir), NO_ERROR);
    EXPECT_EQ(dir, "Mixed\\Sub");
    ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    EXPECT_EQ(Cwd(), c.Path("Mixed/Sub"));

    // A drive whose directory is gone is entered at its root.
    ASSERT_EQ(rmdir(d.Path("sub/deeper").c_str()), 0);
    ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
    EXPECT_EQ(Cwd(), d.Root());
    ASSERT_EQ(DosQueryCurrentDir(0, dir), NO_ERROR);
    EXPECT_EQ(dir, "");

    // No drive, A:, F: and a number past Z:. Unlike in DosQueryCurrentDir, 0 does not stand for
    // the current drive here.
    for (uint32_t bad : {0u, 1u, 6u, 27u})
        EXPECT_EQ(DosSetDefaultDisk(bad), ERROR_INVALID_DRIVE) << bad;
    EXPECT_EQ(DosSetDefaultDisk(5), ERROR_NOT_READY); // E: is mapped, its root is not there
    EXPECT_EQ(DosQueryCurrentDir(17, dir), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosQueryCurrentDir(27, dir), ERROR_INVALID_DRIVE);
}

TEST_F(PathsTest, ChangeDirectoryErrorsAndTheRoot) {
    std::string dir;
    ASSERT_EQ(DosSetCurrentDir("dir\\name"), NO_ERROR); // a Linux name with a backslash
    EXPECT_EQ(Cwd(), c.Path("dir\\name"));
    ASSERT_EQ(DosSetCurrentDir(".."), NO_ERROR);
    EXPECT_EQ(DosSetCurrentDir("Mixed\\Sub\\File.c"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosSetCurrentDir("nowhere"), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(DosSetCurrentDir("Q:\\"), ERROR_INVALID_DRIVE);
    // None of the three failed changes may have moved the process.
    EXPECT_EQ(Cwd(), c.Root());
    ASSERT_EQ(DosSetCurrentDir(".."), NO_ERROR); // at the root: stays
    EXPECT_EQ(Cwd(), c.Root());
    ASSERT_EQ(DosSetCurrentDir("Mixed"), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("SUB"), NO_ERROR);
    // Four steps up from a directory two levels deep: the surplus ones stop at the root and are
    // not errors.
    ASSERT_EQ(DosSetCurrentDir("..\\..\\..\\.."), NO_ERROR);
    EXPECT_EQ(Cwd(), c.Root());
    ASSERT_EQ(DosSetCurrentDir("\\Mixed\\Sub"), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("\\"), NO_ERROR);
    EXPECT_EQ(Cwd(), c.Root());
}

TEST(Paths, OutsideEveryRoot) {
    TempTree c, elsewhere;
    c.Dir("dir");
    std::string value = "C=" + c.Root();
    DriveScope scope(value.c_str());
    // The process now stands in a tree that no drive covers, so there is no current drive.
    ASSERT_EQ(chdir(elsewhere.Root().c_str()), 0);
    uint32_t drive = 99, map = 0;
    EXPECT_EQ(DosQueryCurrentDisk(&drive, &map), ERROR_INVALID_DRIVE);
    // The set of drives is filled in even though the call reports an error.
    EXPECT_EQ(map, 1u << 2);
    std::string host, dir;
    EXPECT_EQ(ResolveOs2Path("dir", host), ERROR_INVALID_DRIVE);
    // A leading backslash still needs a current drive to say which root is meant.
    EXPECT_EQ(ResolveOs2Path("\\dir", host), ERROR_INVALID_DRIVE);
    EXPECT_EQ(DosQueryCurrentDir(0, dir), ERROR_INVALID_DRIVE);
    ASSERT_EQ(ResolveOs2Path("C:\\DIR", host), NO_ERROR);
    EXPECT_EQ(host, c.Path("dir"));
    // Choosing a drive is the way back in: the process moves to C:'s root.
    ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    EXPECT_EQ(Cwd(), c.Root());
}

// A drive nested in another's tree does not take over a walk that passes through it.
TEST(Paths, NestedDriveKeepsTheWalkOnItsDrive) {
    TempTree t;
    t.Dir("inner");
    t.Dir("inner/sub");
    std::string value = "C=" + t.Root() + ";D=" + t.Path("inner");
    DriveScope scope(value.c_str());
    ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("inner"), NO_ERROR);
    ASSERT_EQ(DosSetCurrentDir("sub"), NO_ERROR);
    uint32_t drive = 0;
    std::string dir;
    ASSERT_EQ(DosQueryCurrentDisk(&drive, nullptr), NO_ERROR);
    // The directory lies in both trees, and D:'s root is the closer one. The drive stays C:
    // because the walk began there.
    EXPECT_EQ(drive, 3u);
    ASSERT_EQ(DosQueryCurrentDir(0, dir), NO_ERROR);
    EXPECT_EQ(dir, "inner\\sub");
    ASSERT_EQ(DosSetCurrentDir(".."), NO_ERROR);
    // This second step passes D:'s root on the way up. Had D: taken over, ".." would have stopped
    // at inner.
    ASSERT_EQ(DosSetCurrentDir(".."), NO_ERROR);
    EXPECT_EQ(Cwd(), t.Root());
}

TEST(Paths, DirectoryWithoutSearchPermission) {
    TempTree t;
    t.Dir("locked", 0700);
    t.Dir("locked/inside");
    std::string value = "C=" + t.Root();
    DriveScope scope(value.c_str());
    std::string root = t.Root();
    // Giving up privileges cannot easily be undone, so the checks run in a child. Its result tells
    // what happened: 77 means that the user could not be changed, 10 to 12 name the step that
    // failed.
    int rc = RunInChild([&] {
        if (!BecomeNobody())
            return 77;
        if (chdir(root.c_str()) != 0)
            return 10;
        std::string host;
        // Mode 0700 keeps other users from searching the directory. The answer must be
        // ERROR_ACCESS_DENIED, as whether the rest of the path exists cannot be known.
        if (ResolveOs2Path("locked\\inside\\x", host) != ERROR_ACCESS_DENIED)
            return 11;
        if (DosSetCurrentDir("locked") != ERROR_ACCESS_DENIED)
            return 12;
        return 0;
    });
    if (rc == 77)
        GTEST_SKIP() << "cannot become an unprivileged user";
    EXPECT_EQ(rc, 0);
}

// Exactly one backslash joins the parts, whether neither side or one of them brings it. An empty
// directory adds none, since "\NAME" would mean the root.
TEST(JoinOs2Path, OneBackslash) {
    EXPECT_EQ(JoinOs2Path("C:\\DIR", "NAME"), "C:\\DIR\\NAME");
    EXPECT_EQ(JoinOs2Path("C:\\DIR\\", "NAME"), "C:\\DIR\\NAME");
    EXPECT_EQ(JoinOs2Path("C:\\DIR", "\\NAME"), "C:\\DIR\\NAME");
    EXPECT_EQ(JoinOs2Path("C:\\", "NAME"), "C:\\NAME");
    EXPECT_EQ(JoinOs2Path("\\", "NAME"), "\\NAME");
    EXPECT_EQ(JoinOs2Path("", "NAME"), "NAME");
    EXPECT_EQ(JoinOs2Path("DIR", "NAME"), "DIR\\NAME");
}

// A tree deeper than PATH_MAX: entered step by step, named whole, searched and queried.
TEST(Paths, DeeperThanPathMax) {
    TempTree t;
    const std::string name(200, 'd');
    // 30 levels of 200 characters and a separator make 6030, well above Linux's PATH_MAX of 4096.
    const int depth = 30;
    {
        // The kernel refuses a path this long in one call, so the tree is built through
        // descriptors, one short name at a time. Each parent is closed once its child is open.
        int fd = open(t.Root().c_str(), O_PATH | O_DIRECTORY);
        for (int i = 0; i < depth; ++i) {
            ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
            int next = openat(fd, name.c_str(), O_PATH | O_DIRECTORY);
            close(fd);
            fd = next;
        }
        int file = openat(fd, "Bottom.txt", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(write(file, "12345", 5), 5);
        close(file);
        close(fd);
    }
    // os2 is the path as a caller would type it, and rel is what DosQueryCurrentDir should report:
    // the spelling on disk, with no drive or leading backslash.
    std::string os2 = "C:", rel;
    for (int i = 0; i < depth; ++i) {
        os2 += "\\" + std::string(200, 'D'); // upper case: every level found without case
        rel += (i ? "\\" : "") + name;
    }
    ASSERT_GT(os2.size(), static_cast<size_t>(PATH_MAX));
    // Both drives share one root, so D: can remember the deep directory while C: stands elsewhere
    // in the same tree.
    std::string value = "C=" + t.Root() + ";D=" + t.Root();
    DriveScope scope(value.c_str());
    ASSERT_EQ(DosSetDefaultDisk(3), NO_ERROR);

    ASSERT_EQ(DosSetCurrentDir("\\"), NO_ERROR);
    for (int i = 0; i < depth; ++i)
        ASSERT_EQ(DosSetCurrentDir(name), NO_ERROR) << i;
    std::string dir;
    ASSERT_EQ(DosQueryCurrentDir(0, dir), NO_ERROR);
    EXPECT_EQ(dir, rel);
    for (int i = 0; i < depth; ++i)
        ASSERT_EQ(DosSetCurrentDir(".."), NO_ERROR);
    ASSERT_EQ(DosQueryCurrentDir(0, dir), NO_ERROR);
    EXPECT_EQ(dir, "");

    // Named whole, from the root, in upper case.
    ASSERT_EQ(DosSetCurrentDir(os2), NO_ERROR);
    ASSERT_EQ(DosQueryCurrentDir(0, dir), NO_ERROR);
    EXPECT_EQ(dir, rel);
    FileStatus st;
    ASSERT_EQ(DosQueryPathInfo(os2 + "\\BOTTOM.TXT", FIL_STANDARD, st), NO_ERROR);
    EXPECT_EQ(st.cbFile, 5u);
    // HDIR_CREATE asks for a new search handle, which must be closed afterwards. count is 1
    // because buf has room for one record.
    HDIR h = HDIR_CREATE;
    FileFindBuf buf;
    uint32_t count = 1;
    ASSERT_EQ(DosFindFirst(os2 + "\\*.TXT", &h, 0, buf, &count, FIL_STANDARD), NO_ERROR);
    EXPECT_EQ(buf.achName, "Bottom.txt");
    DosFindClose(h);

    // Another drive remembers the deep directory and is entered there.
    ASSERT_EQ(DosSetCurrentDir("D:" + os2.substr(2)), NO_ERROR);
    // C: goes back to its root first, so the deep directory found after the switch can come from
    // D:'s memory alone.
    ASSERT_EQ(DosSetCurrentDir("\\"), NO_ERROR);
    ASSERT_EQ(DosSetDefaultDisk(4), NO_ERROR);
    ASSERT_EQ(DosQueryCurrentDir(0, dir), NO_ERROR);
    EXPECT_EQ(dir, rel);
    struct stat here {};
    // The short relative name works where the full one would be too long, and it shows that the
    // process itself has moved and not just the record of D:'s directory.
    EXPECT_EQ(stat("Bottom.txt", &here), 0);
}

} // namespace
