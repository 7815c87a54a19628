// SPDX-License-Identifier: MIT
// The Fast Find walk over real trees: what it lists for each criterion, its totals, how it
// stops, and where it does not go.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>

#include "find/find_line.h"
#include "find/search_engine.h"
#include "platform/fileinfo.h"
#include "search_fixture.h"

namespace {

// Takes its argument by value, so the caller's list keeps the order of the walk. Directory order
// is not fixed, and comparisons by content go through here.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Builds expected paths from names relative to the drive, for example "sub\deep.txt" into
// "X:\sub\deep.txt", sorted as the results are.
std::vector<std::string> OnX(std::initializer_list<const char*> rels) {
    std::vector<std::string> out;
    for (const char* rel : rels)
        out.push_back(std::string("X:\\") + rel);
    return Sorted(out);
}

// Host path of a listed "X:\A\B" under the tree.
std::string HostOf(const std::string& root, const std::string& os2) {
    // Drops the three characters "X:\" and turns each backslash into a slash. This holds only for
    // names without a backslash of their own, which is true of the tree used here.
    std::string rel = os2.substr(3);
    std::replace(rel.begin(), rel.end(), '\\', '/');
    return root + "/" + rel;
}

// Returns nothing because an ASSERT can only be used in a void function. A failure leaves the copy
// at that point and marks the test.
void CopyFile(const std::string& from, const std::string& to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in, 0) << from;
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    ASSERT_GE(out, 0) << to;
    char buf[65536];
    ssize_t n;
    // Copies in pieces of up to 64 KB until read returns 0 at the end of the file.
    while ((n = read(in, buf, sizeof buf)) > 0)
        ASSERT_EQ(write(out, buf, static_cast<size_t>(n)), n);
    close(in);
    close(out);
}

// One tree for the criteria: every kind of entry the filters tell apart.
class SearchTreeTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        tree = new TempTree;
        const TempTree& t = *tree;
        MapDrives(t.Root());
        WriteFile(t / "readme.txt", "hello\n");
        MakeFile(t / "exact.dat", 2048);
        MakeFile(t / "small.dat", 2047);
        MakeFile(t / "ro.txt");
        chmod((t / "ro.txt").c_str(), 0444);
        for (auto [name, bits] :
             {std::pair{"hid.txt", "0x2"}, {"sys.txt", "0x4"}, {"arc.txt", "0x20"}}) {
            MakeFile(t / name);
            SetDosAttrib(t / name, bits);
        }
        MakeFile(t / "w30.age", 1, DaysAgo(30));
        MakeFile(t / "w29.age", 1, DaysAgo(29));
        MakeFile(t / "fut.age", 1, DaysAgo(-5));
        time_t now = time(nullptr);
        for (auto [name, age] : {std::pair{"a30.acc", 30}, {"a29.acc", 29}}) {
            MakeFile(t / name, 1);
            SetTimes(t / name, now, DaysAgo(age));
        }
        CopyFile("/proc/self/exe", t / "prog.elf");
        WriteFile(t / "dos.com", std::string("MZ") + std::string(62, '\0'));
        WriteFile(t / "run.sh", "#!/bin/sh\nexit 0\n");
        ASSERT_EQ(symlink("readme.txt", (t / "link.txt").c_str()), 0);
        MakeFile(t / ".dotfile");
        MakeDir(t / ".dotdir");
        MakeFile(t / ".dotdir/inner.txt");
        MakeDir(t / "sub");
        MakeFile(t / "sub/deep.txt", 7);
        ASSERT_EQ(symlink("sub", (t / "dirlink").c_str()), 0);
        for (auto [name, bits] : {std::pair{"hiddir", "0x2"}, {"sysdir", "0x4"}}) {
            MakeDir(t / name);
            SetDosAttrib(t / name, bits);
            MakeFile(t / name + "/inside.txt");
        }
    }
    static void TearDownTestSuite() {
        delete tree;
        tree = nullptr;
    }
    static TempTree* tree;
};
TempTree* SearchTreeTest::tree = nullptr;

struct CriteriaCase {
    const char* what;
    SearchSetup setup;
    std::vector<std::string> expected;
};

// The adjustment is a plain function pointer, so only lambdas without captures fit. Null leaves
// the defaults in place, with just the pattern set.
SearchSetup With(const char* pattern, void (*adjust)(SearchSetup&) = nullptr) {
    SearchSetup s;
    s.pattern = pattern;
    if (adjust)
        adjust(s);
    return s;
}

TEST_F(SearchTreeTest, ListsWhatEachCriterionAdmits) {
    // Attribute filters look at the entry itself: dirlink points to a directory but is not in the
    // directory case. With two attributes set, only hiddir has both, while hid.txt and sub have
    // one each.
    const std::vector<CriteriaCase> cases = {
        {"every entry: no dot names, hidden and system directories listed but not entered, "
         "links listed and not followed",
         With("*"),
         OnX({"readme.txt", "exact.dat", "small.dat",    "ro.txt",   "hid.txt", "sys.txt",
              "arc.txt",    "w30.age",   "w29.age",      "fut.age",  "a30.acc", "a29.acc",
              "prog.elf",   "dos.com",   "run.sh",       "link.txt", "dirlink", "sub",
              "hiddir",     "sysdir",    "sub\\deep.txt"})},
        {"pattern without regard to case", With("*.TXT"),
         OnX({"readme.txt", "ro.txt", "hid.txt", "sys.txt", "arc.txt", "link.txt",
              "sub\\deep.txt"})},
        {"read-only", With("*", [](SearchSetup& s) { s.attrFilter = FILE_READONLY; }),
         OnX({"ro.txt"})},
        {"hidden", With("*", [](SearchSetup& s) { s.attrFilter = FILE_HIDDEN; }),
         OnX({"hid.txt", "hiddir"})},
        {"system", With("*", [](SearchSetup& s) { s.attrFilter = FILE_SYSTEM; }),
         OnX({"sys.txt", "sysdir"})},
        {"archive", With("*", [](SearchSetup& s) { s.attrFilter = FILE_ARCHIVED; }),
         OnX({"arc.txt"})},
        {"directory", With("*", [](SearchSetup& s) { s.attrFilter = FILE_DIRECTORY; }),
         OnX({"sub", "hiddir", "sysdir"})},
        {"every attribute bit is needed",
         With("*", [](SearchSetup& s) { s.attrFilter = FILE_DIRECTORY | FILE_HIDDEN; }),
         OnX({"hiddir"})},
        {"size: exactly MinSizeKb x 1024 passes, a byte less does not",
         With("*.dat", [](SearchSetup& s) { s.minSizeKb = 2; }), OnX({"exact.dat"})},
        {"last write exactly the minimum age ago",
         With("*.age", [](SearchSetup& s) { s.lastWriteDays = 30; }), OnX({"w30.age"})},
        {"last write a day younger than the minimum",
         With("*.age", [](SearchSetup& s) { s.lastWriteDays = 29; }), OnX({"w30.age", "w29.age"})},
        {"last access", With("*.acc", [](SearchSetup& s) { s.lastAccessDays = 30; }),
         OnX({"a30.acc"})},
        {"a date in the future fails any age filter",
         With("*.age", [](SearchSetup& s) { s.lastAccessDays = 1; }), OnX({"w30.age", "w29.age"})},
        {"32-bit: the ELF only", With("*", [](SearchSetup& s) { s.findFilters = Find32Bit; }),
         OnX({"prog.elf"})},
        {"DOS: the MZ program only", With("*", [](SearchSetup& s) { s.findFilters = FindDos; }),
         OnX({"dos.com"})},
        {"OS2/Win: programs that are not DOS programs",
         With("*", [](SearchSetup& s) { s.findFilters = FindOs2Win; }),
         OnX({"prog.elf", "run.sh"})},
        {"OS2/Win with DOS: nothing",
         With("*", [](SearchSetup& s) { s.findFilters = FindOs2Win | FindDos; }), OnX({})},
    };
    for (const CriteriaCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new record for each case, so that its totals begin at zero.
        FindRecord record;
        SearchOutcome out = RunSearch(record, c.setup);
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(Sorted(out.lines), c.expected);
        EXPECT_EQ(out.paths, out.lines); // no columns, no case change: the line is the path
        EXPECT_EQ(record.FileCount, c.expected.size());
        EXPECT_EQ(record.DirCount, 1u); // sub only, whatever is listed
        uint64_t bytes = 0;
        for (const std::string& path : c.expected) {
            struct stat st {};
            // lstat matches how links are counted: link.txt adds the 10 characters of its target
            // name, not the size of readme.txt.
            ASSERT_EQ(lstat(HostOf(tree->Root(), path).c_str(), &st), 0) << path;
            if (!S_ISDIR(st.st_mode)) // a directory has no size, as on OS/2
                bytes += static_cast<uint64_t>(st.st_size);
        }
        EXPECT_EQ(record.FileBytes, bytes);
    }
}

TEST_F(SearchTreeTest, LineNumbersCountListedEntriesOnly) {
    FindRecord record;
    // The limit is 1024 bytes, which exact.dat, small.dat and the program pass. Directories and
    // the small files are rejected in between and must use up no number.
    SearchSetup setup = With("*", [](SearchSetup& s) {
        s.minSizeKb = 1; // exact.dat, small.dat, prog.elf among many rejected entries
        s.findView = ViewLineNumbers;
    });
    SearchOutcome out = RunSearch(record, setup);
    ASSERT_EQ(out.lines.size(), 3u);
    for (size_t i = 0; i < out.lines.size(); ++i) {
        char number[32];
        // The star takes the width from LineNumberWidth. At this level the separator is the single
        // byte 0xB3, so number and separator together are LineNumberWidth + 1 bytes.
        std::snprintf(number, sizeof number, "%*zu\xB3", LineNumberWidth, i + 1);
        EXPECT_EQ(out.lines[i].substr(0, LineNumberWidth + 1), number) << out.lines[i];
    }
}

TEST_F(SearchTreeTest, SearchLeavesTheWorkingDirectoryAndIsNotMovedByIt) {
    char before[PATH_MAX];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    FindRecord record;
    SearchOutcome plain = RunSearch(record, With("*"));
    char after[PATH_MAX];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);

    // A program start moves the process's directory while the walk runs.
    SearchOutcome moved =
        RunSearch(record, With("*"), [&](FindRecord&, const std::string&, size_t taken) {
            // Changes the directory at every second line: to the root at 0, 4 and 8, to the tree's
            // sub at 2 and 6. A walk that opened names relative to the working directory would
            // miss entries or find wrong ones.
            if (taken % 2 == 0) {
                EXPECT_EQ(chdir(taken % 4 == 0 ? "/" : (tree->Root() + "/sub").c_str()), 0);
            }
            return 0;
        });
    // Put back before the checks, since the working directory belongs to the whole process and
    // later tests run in it too.
    EXPECT_EQ(chdir(before), 0);
    EXPECT_EQ(moved.result, 0);
    // Compared without sorting: the tree is unchanged, so both walks must read it in the same
    // order as well.
    EXPECT_EQ(moved.lines, plain.lines);
}

TEST_F(SearchTreeTest, IdleTimeFindsRunsTheSearchThreadInTheIdleClass) {
    for (int idle : {0, 1}) {
        SCOPED_TRACE(idle);
        FindRecord record;
        SearchSetup setup = With("readme.txt", [](SearchSetup&) {});
        // Set here and not in the lambda, which could not capture the loop variable as With takes
        // a plain function pointer.
        setup.idleTimeFinds = idle;
        int policy = -1;
        RunSearch(record, setup, [&](FindRecord&, const std::string&, size_t) {
            // The callback runs on the search thread, so 0 asks about that thread. The same call
            // after the search asks about the test's own.
            policy = sched_getscheduler(0);
            return 0;
        });
        // Without the setting the thread keeps the class of the thread that started it.
        EXPECT_EQ(policy, idle ? SCHED_IDLE : sched_getscheduler(0));
    }
}

TEST_F(SearchTreeTest, DrivesThatCannotBeSearched) {
    const struct {
        char drive;
        int32_t result;
    } cases[] = {{'Q', 15 /* ERROR_INVALID_DRIVE: not mapped */},
                 {'1', 15 /* not a drive letter */},
                 {'Y', 21 /* ERROR_NOT_READY: the root is gone */}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drive);
        FindRecord record;
        SearchSetup setup;
        setup.drive = c.drive;
        // These fail before anything is walked. The reason comes back as the result, and the list
        // stays empty.
        SearchOutcome out = RunSearch(record, setup);
        EXPECT_EQ(out.result, c.result);
        EXPECT_TRUE(out.lines.empty());
    }
}

TEST(SearchLines, ColumnsCaseAndTheExactPath) {
    TempTree t;
    MapDrives(t.Root());
    MakeDir(t / "Sub");
    // The bar in the name looks like a column separator. The line must carry it unchanged.
    const std::string named = t / "Sub/Mixed|Case.txt";
    MakeFile(named, 1234, DaysAgo(3));
    ASSERT_EQ(setxattr(named.c_str(), "user.comment", "hi", 2, 0), 0);
    MakeFile(t / "Sub/plain.txt", 5, DaysAgo(3));
    FindRecord record;
    SearchSetup setup;
    setup.pattern = "*.txt";
    setup.findView = ViewAttributes | ViewSize | ViewEas | ViewLowerCase;
    SearchOutcome out = RunSearch(record, setup);
    ASSERT_EQ(out.result, 0);
    // The path is absolute, so the directory argument has no effect. The expected size is taken
    // from the same function the columns are checked against, because it depends on how the
    // attribute is stored.
    const uint32_t eas = EaListSize(AT_FDCWD, named.c_str());
    ASSERT_GT(eas, 4u);
    char withEas[120];
    // The size is right-aligned in 8 places and the attribute size in 6: 1234 gets four blanks
    // before it, and the 5 of the other file seven.
    std::snprintf(withEas, sizeof withEas, ".....\xB3    1234\xB3%6u\xB3x:\\sub\\mixed|case.txt",
                  eas);
    std::vector<std::pair<std::string, std::string>> got;
    // Line and path are paired before sorting, so the check also shows that both belong to the
    // same entry. The line is in lower case, while the path keeps the real names.
    for (size_t i = 0; i < out.lines.size(); ++i)
        got.emplace_back(out.lines[i], out.paths[i]);
    std::sort(got.begin(), got.end());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {".....\xB3       5\xB3     0\xB3x:\\sub\\plain.txt", "X:\\Sub\\plain.txt"},
        {withEas, "X:\\Sub\\Mixed|Case.txt"},
    };
    EXPECT_EQ(got, expected);
    EXPECT_EQ(record.EaBytes, eas); // the empty list adds nothing
    // The two files have 1234 and 5 bytes.
    EXPECT_EQ(record.FileBytes, 1239u);
}

// A backslash in a name reads as a separator in the OS/2 path: "X:\a\b" is both the file "a\b"
// and the file "b" in the directory "a". Each line's host place tells them apart.
TEST(SearchLines, EachLineKeepsTheEntrysExactHostPlace) {
    TempTree t;
    MapDrives(t.Root());
    MakeFile(t / "a\\b", 1);
    MakeDir(t / "a");
    MakeFile(t / "a/b", 2);
    FindRecord record;
    SearchSetup setup;
    setup.pattern = "*b";
    SearchOutcome out = RunSearch(record, setup);
    ASSERT_EQ(out.result, 0);
    // The hosts hold resolved paths, so the root is resolved as well, in case the temporary
    // directory is reached through a link. With a null buffer realpath allocates the text, which
    // has to be freed.
    char* real = realpath(t.Root().c_str(), nullptr);
    ASSERT_TRUE(real);
    const std::string root = real;
    free(real);
    std::vector<std::tuple<std::string, std::string, uint64_t>> got;
    for (size_t i = 0; i < out.lines.size(); ++i)
        got.emplace_back(out.paths[i], out.hosts[i], out.inodes[i]);
    struct stat one {
    }, two{};
    // The OS/2 path is the same for both files, so the inode is the check that each line was tied
    // to the right one.
    ASSERT_EQ(stat((t / "a\\b").c_str(), &one), 0);
    ASSERT_EQ(stat((t / "a/b").c_str(), &two), 0);
    const std::vector<std::tuple<std::string, std::string, uint64_t>> expected = {
        {"X:\\a\\b", root + "/a\\b", one.st_ino}, // the root's own entries come first
        {"X:\\a\\b", root + "/a/b", two.st_ino},
    };
    EXPECT_EQ(got, expected);
}

TEST(SearchTotals, ByteSumsDoNotWrapAndSlackNeverGoesNegative) {
    TempTree t;
    MapDrives(t.Root());
    // Two files of 3221225472 bytes make 6442450944, beyond the 4294967296 that 32 bits can count.
    // A 32-bit sum with the third file would come out as 2147483649.
    const uint64_t big = 3ull << 30; // sparse: far more bytes than blocks
    MakeFile(t / "one.big", big);
    MakeFile(t / "two.big", big);
    WriteFile(t / "three.big", "x");
    FindRecord record;
    SearchSetup setup;
    setup.pattern = "*.big";
    setup.findView = ViewSlack;
    SearchOutcome out = RunSearch(record, setup);
    ASSERT_EQ(out.result, 0);
    EXPECT_EQ(record.FileBytes, 2 * big + 1);
    struct stat st {};
    ASSERT_EQ(stat((t / "three.big").c_str(), &st), 0);
    // st_blocks counts units of 512 bytes. If the one-byte file takes 8 of them, its slack is 4096
    // - 1 = 4095.
    const uint64_t slack = static_cast<uint64_t>(st.st_blocks) * 512 - 1;
    EXPECT_EQ(record.SlackBytes, slack); // the sparse files add 0, not a wrapped difference
    for (const std::string& line : out.lines) {
        // strtoull skips the blanks before the number and stops at the separator, so it reads just
        // the slack column.
        uint64_t shown = std::strtoull(line.c_str(), nullptr, 10);
        EXPECT_EQ(shown, line.find("three") != std::string::npos ? slack : 0u) << line;
    }
    EXPECT_NE(FindTotalsText(record).find("Bytes: 6442450945 ("), std::string::npos);
}

// A tree 40 levels deep, two files a level.
void MakeDeepTree(const TempTree& t) {
    // Three entries a level: two files of 10 bytes and the directory "d" that holds the next
    // level. Directory lines end in "d" and file lines in "t", which the stop test uses to tell
    // them apart.
    std::string dir = t.Root();
    for (int level = 0; level < 40; ++level) {
        MakeFile(dir + "/a.txt", 10);
        MakeFile(dir + "/b.txt", 10);
        dir += "/d";
        MakeDir(dir);
    }
}

TEST(SearchEnd, StopDuringADeepWalkKeepsLinesAndPartialTotals) {
    TempTree t;
    MapDrives(t.Root());
    MakeDeepTree(t);
    FindRecord record;
    SearchOutcome out =
        RunSearch(record, SearchSetup{}, [](FindRecord& r, const std::string&, size_t taken) {
            // The argument counts the lines already taken, so it is 9 while the tenth is offered.
            // Returning 0 accepts that line, which is why it is kept although the stop is already
            // set.
            if (taken + 1 == 10)
                r.SearchRunning.store(0); // the window's "Stop", while the tenth line goes in
            return 0;
        });
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.lines.size(), 10u);
    EXPECT_EQ(record.FileCount, 10u);
    // Which entry comes tenth depends on the directory's order, so the number of files is counted
    // from the lines and not fixed.
    uint64_t files = 0;
    for (const std::string& line : out.lines)
        files += line.back() != 'd';
    EXPECT_EQ(record.FileBytes, 10 * files);
    // The root is not counted. The root, d and d\d give three lines each, nine in all, so the
    // tenth comes from d\d\d, the third directory below the root.
    EXPECT_EQ(record.DirCount, 3u); // three levels scanned whole, the fourth begun
}

TEST(SearchEnd, AListWithoutRoomEndsTheSearchWithTheEntryUncounted) {
    TempTree t;
    MapDrives(t.Root());
    MakeDeepTree(t);
    FindRecord record;
    size_t asked = 0;
    SearchOutcome out =
        RunSearch(record, SearchSetup{}, [&](FindRecord&, const std::string&, size_t taken) {
            ++asked;
            // The fifth line is refused. The callback's value ends the walk and becomes the
            // result, and an entry is counted only once its line has been taken.
            return taken == 4 ? FindListFull : 0;
        });
    EXPECT_EQ(out.result, FindListFull);
    EXPECT_EQ(asked, 5u); // nothing is offered after the refusal
    EXPECT_EQ(out.lines.size(), 4u);
    EXPECT_EQ(record.FileCount, 4u);
}

TEST(SearchWalk, ADirectoryTheUserMayNotEnterIsSkipped) {
    TempTree t;
    MapDrives(t.Root());
    for (const char* dir : {"locked", "open", "zz"})
        MakeDir(t / dir);
    MakeFile(t / "locked/secret.txt");
    // Only the owner may enter, and the child below gives up being the owner.
    chmod((t / "locked").c_str(), 0700);
    MakeFile(t / "open/visible.txt");
    MakeFile(t / "zz/also.txt");
    MakeFile(t / "top.txt");
    MakeDir(t / "listonly"); // others may read the names but not reach the entries
    MakeFile(t / "listonly/unseen.txt");
    // Reading without the execute bit gives the names but no way to look at the entries. The
    // directory is opened and counted, but unseen.txt cannot be examined and is left out.
    chmod((t / "listonly").c_str(), 0744);
    // Giving up the user id cannot be undone, so it happens in a child that hands its findings
    // back as text.
    std::string got = RunInChild([] {
        // Groups go first and the user id last, because after setuid the process has no right left
        // to change the others.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            return std::string("no unprivileged uid");
        FindRecord record;
        SearchOutcome out = RunSearch(record, SearchSetup{});
        std::sort(out.lines.begin(), out.lines.end());
        return Joined(out) + "dirs " + std::to_string(record.DirCount) + "\n";
    });
    // The three directories counted are listonly, open and zz. The locked one is listed but could
    // not be entered. An unreadable directory leaves the result at 0.
    EXPECT_EQ(got, "result 0\nX:\\listonly\nX:\\locked\nX:\\open\nX:\\open\\visible.txt\n"
                   "X:\\top.txt\nX:\\zz\nX:\\zz\\also.txt\ndirs 3\n");
}

TEST(SearchWalk, MountPointsAreNotCrossed) {
    TempTree t;
    MapDrives(t.Root());
    MakeDir(t / "mnt");
    MakeDir(t / "sub");
    MakeDir(t / "bind");
    MakeFile(t / "sub/deep.txt");
    // A new namespace alone may still pass mounts on to the parent's. Marking the whole tree
    // private first keeps them inside the child.
    std::string got = RunInChild([&] {
        // A private mount namespace: the mounts go with the child.
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("skip");
        // The two mounts differ: the tmpfs has another device number, while the bind mount shows
        // the same file system as sub. Comparing device numbers alone would notice only the first.
        if (mount("korvane-find", (t / "mnt").c_str(), "tmpfs", 0, nullptr) != 0 ||
            mount((t / "sub").c_str(), (t / "bind").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::string("skip");
        // Made after mounting, so it lies in the mounted file system and would be listed if the
        // walk crossed over.
        MakeFile(t / "mnt/inside.txt");
        FindRecord record;
        SearchOutcome out = RunSearch(record, SearchSetup{});
        std::sort(out.lines.begin(), out.lines.end());
        return Joined(out);
    });
    if (got == "skip")
        GTEST_SKIP() << "mounting is not allowed here";
    // The mount points themselves are listed as directories. Under bind, deep.txt would have
    // appeared a second time.
    EXPECT_EQ(got, "result 0\nX:\\bind\nX:\\mnt\nX:\\sub\nX:\\sub\\deep.txt\n");
}

TEST(SearchFilters, OpenedListsFilesAnotherProcessHoldsOpen) {
    TempTree t;
    MapDrives(t.Root());
    MakeFile(t / "held.txt");
    MakeFile(t / "free.txt");
    MakeDir(t / "helddir");
    MakeFile(t / "helddir/inner.txt");
    ASSERT_EQ(symlink("held.txt", (t / "heldlink").c_str()), 0);
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        close(release[1]);
        int f = open((t / "held.txt").c_str(), O_RDONLY);
        int d = open((t / "helddir").c_str(), O_RDONLY | O_DIRECTORY);
        char c = (f >= 0 && d >= 0) ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1); // until the parent closes its end
        _exit(0);
    }
    ASSERT_GT(child, 0);
    close(ready[1]);
    close(release[0]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    FindRecord record;
    SearchSetup setup;
    setup.findFilters = FindOpened;
    SearchOutcome out = RunSearch(record, setup);
    close(release[1]);
    close(ready[0]);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.lines, std::vector<std::string>{"X:\\held.txt"});
}

} // namespace

namespace {

TEST(SearchEnd, NoLineIsOfferedBeyondTheListsCapacity) {
    TempTree t;
    MapDrives(t.Root());
    for (const char* name : {"a", "b", "c", "d"})
        MakeFile(t / name);
    FindRecord record;
    record.Pattern[0] = '*', record.Pattern[1] = '\0';
    // The walk goes on only while this is set. It is called here directly, without RunSearch, so
    // the test has to set up the record itself.
    record.SearchRunning.store(1);
    // Room is left for two lines and the directory has four files. Two are offered and taken, and
    // at the third the count has reached the capacity, so the callback is not asked again.
    record.FileCount = FindListCapacity - 2; // as if the list were nearly full
    size_t offered = 0;
    record.Lines = [&](const std::string&, const std::string&, const FindHostEntry&) {
        ++offered;
        return 0;
    };
    SearchWalk walk;
    walk.record = &record;
    // The root is handed over as an open descriptor together with the OS/2 path that the names are
    // added to. The test opened the descriptor and closes it itself after the walk.
    SearchDir root{open(t.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), "X:\\", ""};
    ASSERT_GE(root.fd, 0);
    EXPECT_EQ(SearchTree(walk, root), FindListFull);
    close(root.fd);
    EXPECT_EQ(offered, 2u);
    EXPECT_EQ(record.FileCount, FindListCapacity);
}

} // namespace
