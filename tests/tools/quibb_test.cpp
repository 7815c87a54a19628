// SPDX-License-Identifier: MIT
// QUIBB, the built binary, on trees made for each test; drives mapped with KORVANE_DRIVES.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "output.h"
#include "platform/drives.h"
#include "tool_runner.h"
#include "tools/quibb/quibb_main.h"
#include "tree.h"

namespace {

// Runs the built quibb program in temporary directory trees and checks its standard output,
// standard error, exit code and the files left on disk. The fixture's Quibb starts the tool at the
// root of a tree mapped as drive C:. Listed goes through Quibb and reduces a run to its sorted
// paths. Tests that compare the whole output build it from the banner, Line and QuibbTotals, which
// works where the order of entries is certain, such as one match per directory; otherwise they
// sort or accept either order. The last test calls QuibbMain in a forked child, because a current
// directory can be checked only from inside the process.
const std::string kBanner = "QUIBB 2.2, by Dremmox (?=help)\n\n";
// Expected straight after kBanner in /E runs and before the first listing line, whatever the
// answer turns out to be.
const std::string kPrompt = "Confirm erase files (y/n): \n";

// A line for an entry dated 2021-03-04 13:05 (the tree's default).
std::string Line(const char* attrs, uint64_t size, const std::string& path) {
    // The fixed columns take 32 characters. The size has a minimum width of 8, so a longer number
    // widens the line: at most 20 digits make 44 characters, which still fits.
    char head[64];
    std::snprintf(head, sizeof head, "%s 03/04/21 01:05p %8llu  ", attrs,
                  static_cast<unsigned long long>(size));
    // The path is appended as a string and not formatted into head, so names with line feeds or
    // paths of several thousand bytes come through whole.
    return head + path + "\n";
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own tree.
class QuibbTest : public ::testing::Test {
  protected:
    TempTree c;
    // Patterns and switches go in args as the user would type them; input carries the answer to
    // the /E prompt.
    ToolResult Quibb(std::vector<std::string> args, const std::string& input = "",
                     bool unprivileged = false) {
        ToolCall call;
        call.program = ToolPath("quibb");
        call.args = std::move(args);
        call.cwd = c.Root();
        call.drives = "C=" + c.Root();
        call.input = input;
        call.unprivileged = unprivileged;
        return RunTool(call);
    }
    // The listed paths, sorted: for trees where several entries share a directory, whose
    // order is the file system's.
    std::vector<std::string> Listed(std::vector<std::string> args, const std::string& input = "") {
        ToolResult r = Quibb(std::move(args), input);
        // A wrong exit code is recorded but does not stop the test, so the caller still compares
        // the paths. ASSERT_EQ cannot be used in a function that returns a value.
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        return Sorted(ListedPaths(r.out));
    }
};

TEST_F(QuibbTest, ListsEveryEntryThenEachSubdirectoryWithTotals) {
    MakeFile(c / "a.txt", 5);
    MakeDatedDir(c / "sub");
    MakeFile(c / "sub/b.txt", 7);
    SetTimes(c / "sub", Utc(2021, 3, 4), Utc(2021, 3, 4));
    ToolResult r = Quibb({});
    // Directories have no size of their own, as on OS/2.
    std::string a = Line(".....", 5, "C:\\a.txt"), sub = Line("....D", 0, "C:\\sub");
    std::string tail = Line(".....", 7, "C:\\sub\\b.txt") + QuibbTotals(3, 12, 0);
    EXPECT_TRUE(r.out == kBanner + a + sub + tail || r.out == kBanner + sub + a + tail) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
}

TEST_F(QuibbTest, PathsTimesAndAttributeLetters) {
    MakeDatedDir(c / "d1");
    MakeDatedDir(c / "d1/d2");
    struct Case {
        const char* name;
        time_t when;
        const char* dosattrib; // nullptr: none
        bool readOnly;
        const char* line;
    } cases[] = {
        {"t0007", Utc(2021, 3, 4, 0, 7), nullptr, false,
         "..... 03/04/21 00:07a        0  C:\\t0007\n"},
        {"t1159", Utc(2021, 3, 4, 11, 59), "0x22", false,
         "H..A. 03/04/21 11:59a        0  C:\\t1159\n"},
        {"t1230", Utc(2021, 3, 4, 12, 30), "0x4", true,
         ".SR.. 03/04/21 12:30p        0  C:\\t1230\n"},
        {"d1/t1305", Utc(1999, 12, 31, 13, 5), nullptr, false,
         "..... 12/31/99 01:05p        0  C:\\d1\\t1305\n"},
        {"d1/d2/t2359", Utc(2000, 1, 2, 23, 59), "0x27", true,
         "HSRA. 01/02/00 11:59p        0  C:\\d1\\d2\\t2359\n"},
    };
    for (const Case& k : cases) {
        MakeFile(c / k.name, 0, k.when);
        if (k.dosattrib)
            SetDosAttrib(c / k.name, k.dosattrib);
        if (k.readOnly)
            chmod((c / k.name).c_str(), 0444);
    }
    for (const Case& k : cases) {
        std::string pattern = std::string(k.name).substr(std::string(k.name).rfind('/') + 1);
        ToolResult r = Quibb({pattern});
        EXPECT_EQ(r.out, kBanner + k.line + QuibbTotals(1, 0, 0)) << k.name;
    }
}

// Switches: any case, "-" or "/", multi-letter forms only where they are whole, the first
// letter otherwise; several attributes select entries with any of them.
TEST_F(QuibbTest, SwitchRules) {
    MakeFile(c / "r.txt");
    chmod((c / "r.txt").c_str(), 0444);
    MakeFile(c / "h.txt");
    SetDosAttrib(c / "h.txt", "0x2");
    MakeFile(c / "s.txt");
    SetDosAttrib(c / "s.txt", "0x4");
    MakeFile(c / "a.txt");
    SetDosAttrib(c / "a.txt", "0x20");
    MakeFile(c / "plain.dat");
    MakeFile(c / "a-long-name.txt");                        // 15 characters
    MakeFile(c / "twelve.chars");                           // 12
    MakeFile(c / "thirteen.char");                          // 13
    MakeFile(c / "\xc3\xa9t\xc3\xa9-r\xc3\xa9sum\xc3\xa9"); // 11 characters, 15 bytes
    MakeDatedDir(c / "d");
    using V = std::vector<std::string>;
    const V all = {"C:\\a-long-name.txt",
                   "C:\\a.txt",
                   "C:\\d",
                   "C:\\h.txt",
                   "C:\\plain.dat",
                   "C:\\r.txt",
                   "C:\\s.txt",
                   "C:\\thirteen.char",
                   "C:\\twelve.chars",
                   "C:\\\xc3\xa9t\xc3\xa9-r\xc3\xa9sum\xc3\xa9"};
    struct Case {
        V args;
        V listed;
    } cases[] = {
        {{"/R"}, {"C:\\r.txt"}},
        {{"-r"}, {"C:\\r.txt"}},
        {{"/RH"}, {"C:\\r.txt"}},
        {{"/R", "/H"}, {"C:\\h.txt", "C:\\r.txt"}},
        {{"/SNX"}, {"C:\\s.txt"}},
        {{"/A"}, {"C:\\a.txt"}},
        {{"/d"}, {"C:\\d"}},
        {{"/Q"}, all},
        {{"/"}, all},
        {{"*.TXT"}, {"C:\\a-long-name.txt", "C:\\a.txt", "C:\\h.txt", "C:\\r.txt", "C:\\s.txt"}},
        {{"*.dat", "plain.*"}, {"C:\\plain.dat"}},
        {{"/LN"}, {"C:\\a-long-name.txt", "C:\\thirteen.char"}},
        {{"/sn"},
         {"C:\\a.txt", "C:\\d", "C:\\h.txt", "C:\\plain.dat", "C:\\r.txt", "C:\\s.txt",
          "C:\\twelve.chars", "C:\\\xc3\xa9t\xc3\xa9-r\xc3\xa9sum\xc3\xa9"}},
        {{"/LN", "/SN"}, {}},
    };
    for (const Case& k : cases) {
        std::string label;
        for (const std::string& a : k.args)
            label += a + " ";
        EXPECT_EQ(Listed(k.args), Sorted(k.listed)) << label;
    }
}

// The pattern matches without regard to case as the user's language has it, '?' standing for
// one character; names print byte for byte.
TEST_F(QuibbTest, PatternFoldsCaseBeyondAscii) {
    MakeFile(c / "\xc3\xa4pfel.txt"); // äpfel.txt
    MakeFile(c / "\xc3\x84PFEL.DAT"); // ÄPFEL.DAT
    MakeFile(c / "apfel.txt");
    MakeFile(c / "caf\xc3\xa9"); // café
    // A lone 0xFF byte is not valid UTF-8; '?' must still take it as one character.
    MakeFile(c / "caf\xff");
    using V = std::vector<std::string>;
    // Written in sorted order, 0x84 before 0xA4, because these lists are compared without passing
    // through Sorted. apfel.txt stays out: folding case does not drop the umlaut.
    EXPECT_EQ(Listed({"\xc3\x84PFEL.*"}), (V{"C:\\\xc3\x84PFEL.DAT", "C:\\\xc3\xa4pfel.txt"}));
    EXPECT_EQ(Listed({"CAF?"}), (V{"C:\\caf\xc3\xa9", "C:\\caf\xff"}));
    EXPECT_EQ(Listed({"caf\xc3\x89"}), (V{"C:\\caf\xc3\xa9"})); // CAFÉ
}

TEST_F(QuibbTest, QuestionMarkPrintsUsageAfterTheBanner) {
    const std::string usage = "Usage: <filespec> [/R /H /S /A /D /O /E /LN /SN /AD /LA /LW /SK]\n"
                              "\t/R    read only attr\n"
                              "\t/H    hidden attr\n"
                              "\t/S    system attr\n"
                              "\t/A    archive attr\n"
                              "\t/D    directory attr\n"
                              "\t/O    open files\n"
                              "\t/E    erase files\n"
                              "\t/LN   long file names\n"
                              "\t/SN   short file names\n"
                              "\t/AD   all drives\n"
                              "\t/LAn  n days since access\n"
                              "\t/LWn  n days since write\n"
                              "\t/SKn  >= n Kbytes in size\n"
                              "\t?     help\n";
    // Gives the tool something to list, so a run that printed help and then went on would fail the
    // comparison.
    MakeFile(c / "a.txt");
    // An argument that merely begins with '?' asks for help too, even between other switches.
    for (std::vector<std::string> args : {std::vector<std::string>{"?"}, {"/R", "?x", "/H"}}) {
        ToolResult r = Quibb(args);
        EXPECT_EQ(r.out, kBanner + usage);
        EXPECT_EQ(r.exitCode, 0);
    }
}

// 365-day counts as the tool computes them: the boundary day, the day before it, the future.
int DayNumber(time_t t) {
    // Days before each month in a year of 365 days. 4 March 2021 gives 365 * 121 + 59 + 4 = 44228.
    // In a leap year 29 February and 1 March share a number, 31 + 29 = 59 + 1, so a span across
    // them counts one day less than the calendar.
    static const int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    struct tm tm {};
    gmtime_r(&t, &tm);
    return 365 * tm.tm_year + before[tm.tm_mon] + tm.tm_mday;
}

// The latest noon whose day number is `days` below today's.
time_t DaysAgo(int days) {
    time_t now = time(nullptr);
    // Noon of the current UTC day, which may still lie ahead; its day number is today's either
    // way.
    time_t t = now - now % 86400 + 12 * 3600;
    // Steps by whole days until the numbers differ enough, since subtracting days * 86400 could
    // miss by one across a leap day: on 1 March of a leap year, DaysAgo(1) steps past 29 February
    // to the 28th.
    while (DayNumber(now) - DayNumber(t) < days)
        t -= 86400;
    return t;
}

TEST_F(QuibbTest, DaysSinceWriteAndAccess) {
    MakeFile(c / "w30", 0, DaysAgo(30));
    MakeFile(c / "w29", 0, DaysAgo(29));
    MakeFile(c / "future", 0, time(nullptr) + 10 * 86400);
    MakeFile(c / "old", 0, DaysAgo(400));
    MakeDatedDir(c / "olddir", DaysAgo(400));
    // Access dates apart from the write dates.
    SetTimes(c / "w30", DaysAgo(30), DaysAgo(2));
    SetTimes(c / "w29", DaysAgo(29), DaysAgo(31));
    using V = std::vector<std::string>;
    struct Case {
        V args;
        V listed;
    } cases[] = {
        {{"/LW30"}, {"C:\\old", "C:\\w30"}},
        {{"/lw29"}, {"C:\\old", "C:\\w29", "C:\\w30"}},
        {{"/LW 401"}, {}},
        {{"/LW-30"}, {"C:\\old", "C:\\w30"}},
        {{"/LW65566"}, {}}, // 65566 must not wrap to 30
        {{"/LA31"}, {"C:\\old", "C:\\w29"}},
        {{"/LWx"}, {"C:\\future", "C:\\old", "C:\\olddir", "C:\\w29", "C:\\w30"}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Listed(k.args), Sorted(k.listed)) << k.args[0];
}

TEST_F(QuibbTest, SizeInKilobytes) {
    MakeFile(c / "k1023", 1023);
    MakeFile(c / "k1024", 1024);
    MakeFile(c / "k4096", 4096);
    MakeDatedDir(c / "dir");
    using V = std::vector<std::string>;
    EXPECT_EQ(Listed({"/SK1"}), (V{"C:\\k1024", "C:\\k4096"}));
    EXPECT_EQ(Listed({"/sk4"}), (V{"C:\\k4096"}));
    EXPECT_EQ(Listed({"/SK5"}), V{});
}

TEST_F(QuibbTest, OpenFilesAreThoseAnotherProcessHolds) {
    MakeFile(c / "held.log", 10);
    MakeFile(c / "idle.log", 10);
    MakeDatedDir(c / "dir");
    int fd = open((c / "held.log").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Listed({"/O"}), std::vector<std::string>{"C:\\held.log"});
    close(fd);
    EXPECT_EQ(Listed({"/O"}), std::vector<std::string>{});
}

TEST_F(QuibbTest, EraseOnlyAfterYes) {
    struct Case {
        const char* input;
        bool erased;
    } cases[] = {{"n\n", false}, {"", false}, {"x", false}, {"y\n", true}, {"Y", true}};
    for (const Case& k : cases) {
        MakeFile(c / "a.tmp", 3);
        MakeFile(c / "ro.tmp", 4);
        SetDosAttrib(c / "ro.tmp", "0x22");
        chmod((c / "ro.tmp").c_str(), 0444);
        MakeDatedDir(c / "d.tmp");
        MakeFile(c / "keep.txt");
        ToolResult r = Quibb({"*.tmp", "/E"}, k.input);
        EXPECT_EQ(r.exitCode, 0);
        ASSERT_EQ(r.out.compare(0, kBanner.size() + kPrompt.size(), kBanner + kPrompt), 0) << r.out;
        EXPECT_EQ(Sorted(ListedPaths(r.out)),
                  (std::vector<std::string>{"C:\\a.tmp", "C:\\d.tmp", "C:\\ro.tmp"}))
            << k.input;
        EXPECT_EQ(r.out.find("Unable to delete"), std::string::npos);
        EXPECT_EQ(Exists(c / "a.tmp"), !k.erased) << k.input;
        EXPECT_EQ(Exists(c / "ro.tmp"), !k.erased) << k.input;
        EXPECT_TRUE(Exists(c / "d.tmp"));
        EXPECT_TRUE(Exists(c / "keep.txt"));
        RemoveTree(c / "d.tmp");
        unlink((c / "a.tmp").c_str());
        unlink((c / "ro.tmp").c_str());
    }
}

// A file that cannot be deleted is reported and keeps every attribute it had.
TEST_F(QuibbTest, FileThatCannotBeErasedKeepsItsAttributes) {
    if (!CanRunUnprivileged())
        GTEST_SKIP() << "needs root to run the tool as uid 65534";
    MakeDatedDir(c / "fixed"); // root's: uid 65534 may not remove entries here
    MakeFile(c / "fixed/ro.tmp", 0);
    SetDosAttrib(c / "fixed/ro.tmp", "0x2");
    ASSERT_EQ(chown((c / "fixed/ro.tmp").c_str(), kNobody, kNobody), 0);
    chmod((c / "fixed/ro.tmp").c_str(), 0444);
    MakeFile(c / "fixed/rw.tmp", 0);
    ASSERT_EQ(chown((c / "fixed/rw.tmp").c_str(), kNobody, kNobody), 0);
    ToolResult r = Quibb({"ro.tmp", "/E"}, "y", true);
    EXPECT_EQ(r.out, kBanner + kPrompt + Line("H.R..", 0, "C:\\fixed\\ro.tmp") +
                         "\tUnable to delete\n" + QuibbTotals(1, 0, 0));
    struct stat st {};
    ASSERT_EQ(stat((c / "fixed/ro.tmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    char value[32] = {};
    ASSERT_GT(getxattr((c / "fixed/ro.tmp").c_str(), "user.DOSATTRIB", value, sizeof value - 1), 0);
    EXPECT_EQ(std::strtoul(value, nullptr, 16) & 0x27, 0x2u) << value;

    r = Quibb({"rw.tmp", "/E"}, "y", true);
    EXPECT_EQ(r.out, kBanner + kPrompt + Line(".....", 0, "C:\\fixed\\rw.tmp") +
                         "\tUnable to delete\n" + QuibbTotals(1, 0, 0));
    EXPECT_TRUE(Exists(c / "fixed/rw.tmp"));
}

// Links are listed as what they are, never entered, never erased through.
TEST_F(QuibbTest, SymbolicLinksAreNotFollowed) {
    MakeDatedDir(c / "real");
    MakeFile(c / "real/inner.txt", 9);
    MakeFile(c / "target.dat", 6);
    ASSERT_EQ(symlink("real", (c / "dirlink").c_str()), 0);
    ASSERT_EQ(symlink("target.dat", (c / "filelink.tmp").c_str()), 0);
    ASSERT_EQ(symlink("/nonexistent", (c / "dangling.tmp").c_str()), 0);
    EXPECT_EQ(Listed({}),
              (std::vector<std::string>{"C:\\dangling.tmp", "C:\\dirlink", "C:\\filelink.tmp",
                                        "C:\\real", "C:\\real\\inner.txt", "C:\\target.dat"}));
    EXPECT_EQ(Listed({"/D"}), std::vector<std::string>{"C:\\real"});
    EXPECT_EQ(Listed({"*.tmp", "/O"}), std::vector<std::string>{});
    ToolResult r = Quibb({"*.tmp", "/E"}, "y");
    EXPECT_EQ(Sorted(ListedPaths(r.out)),
              (std::vector<std::string>{"C:\\dangling.tmp", "C:\\filelink.tmp"}));
    EXPECT_FALSE(Exists(c / "filelink.tmp"));
    EXPECT_FALSE(Exists(c / "dangling.tmp"));
    EXPECT_TRUE(Exists(c / "target.dat"));
    EXPECT_TRUE(Exists(c / "real/inner.txt"));
}

TEST_F(QuibbTest, AllDrivesPrintsTotalsForDrivesWithEntries) {
    TempTree d, f;
    MakeFile(c / "c.txt", 1);
    MakeFile(d / "skipped.dat", 2);
    MakeFile(f / "f.txt", 3);
    ToolCall call;
    call.program = ToolPath("quibb");
    call.args = {"*.txt", "/AD"};
    call.cwd = c.Root();
    // D: has a file that does not match and the root of E: does not exist; neither may print a
    // totals line or stop the run before F:.
    call.drives = "C=" + c.Root() + ";D=" + d.Root() + ";E=/nonexistent/korvane;F=" + f.Root();
    ToolResult r = RunTool(call);
    EXPECT_EQ(r.out, kBanner + Line(".....", 1, "C:\\c.txt") + QuibbTotals(1, 1, 0) + "\n\n" +
                         Line(".....", 3, "F:\\f.txt") + QuibbTotals(1, 3, 0) + "\n\n");
    EXPECT_EQ(r.exitCode, 0);
}

// Sizes and totals are 64-bit: two sparse 3 GiB files.
TEST_F(QuibbTest, SizesBeyondFourGigabytes) {
    const uint64_t big = 3ULL << 30;
    MakeDatedDir(c / "a");
    MakeFile(c / "a/big1.img", big);
    MakeDatedDir(c / "a/b");
    MakeFile(c / "a/b/big2.img", big);
    ToolResult r = Quibb({"*.img", "/SK3000000"});
    EXPECT_EQ(r.out, kBanner + Line(".....", big, "C:\\a\\big1.img") +
                         Line(".....", big, "C:\\a\\b\\big2.img") + QuibbTotals(2, 2 * big, 0));
}

TEST_F(QuibbTest, SlackIsAllocatedMinusSize) {
    WriteFile(c / "ten.txt", "0123456789");
    struct stat st {};
    ASSERT_EQ(lstat((c / "ten.txt").c_str(), &st), 0);
    // st_blocks counts units of 512 bytes whatever the file system's block size: 8 units are 4096
    // bytes, which leaves 4086 of slack for this file.
    uint64_t allocated = static_cast<uint64_t>(st.st_blocks) * 512;
    ToolResult r = Quibb({"ten.txt"});
    // A file system may report no blocks for so small a file; the unsigned difference would then
    // wrap, so the slack is taken as 0.
    EXPECT_EQ(r.out, kBanner + Line(".....", 10, "C:\\ten.txt") +
                         QuibbTotals(1, 10, allocated > 10 ? allocated - 10 : 0));
}

TEST_F(QuibbTest, AwkwardNamesAndDeepTrees) {
    const std::string odd = "a b\n\xff\xfe.txt";
    MakeFile(c / odd, 1);
    const std::string longName(200, 'n');
    MakeFile(c / longName, 2);
    // A chain of directories whose path is longer than PATH_MAX.
    const std::string os2 = MakeDeepFile(c.Root(), std::string(120, 'p'), 40, "bottom.txt");

    EXPECT_EQ(Quibb({"a b???.txt"}).out,
              kBanner + Line(".....", 1, "C:\\" + odd) + QuibbTotals(1, 1, 0));
    EXPECT_EQ(Quibb({longName}).out,
              kBanner + Line(".....", 2, "C:\\" + longName) + QuibbTotals(1, 2, 0));
    ToolResult r = Quibb({"bottom.txt"});
    EXPECT_EQ(r.out, kBanner + Line(".....", 0, os2 + "\\bottom.txt") + QuibbTotals(1, 0, 0));
    EXPECT_EQ(r.err, "");

    // Written as a path, "c:x" would name drive C: the entry itself must be the one touched.
    MakeDatedDir(c / "d:dir");
    MakeFile(c / "d:dir/c:victim.tmp", 1);
    MakeFile(c / "d:dir/victim.tmp", 2);
    r = Quibb({"*:victim.tmp", "/E"}, "y");
    EXPECT_EQ(r.out, kBanner + kPrompt + Line(".....", 1, "C:\\d:dir\\c:victim.tmp") +
                         QuibbTotals(1, 1, 0));
    EXPECT_FALSE(Exists(c / "d:dir/c:victim.tmp"));
    EXPECT_TRUE(Exists(c / "d:dir/victim.tmp"));

    // A backslash in a Linux name is part of the name, not a directory.
    MakeDatedDir(c / "back\\slash");
    MakeFile(c / "back\\slash/in.txt", 3);
    EXPECT_EQ(Quibb({"in.txt"}).out,
              kBanner + Line(".....", 3, "C:\\back\\slash\\in.txt") + QuibbTotals(1, 3, 0));
    MakeFile(c / "x\\y.tmp", 4);
    MakeDatedDir(c / "x");
    MakeFile(c / "x/y.tmp", 5);
    r = Quibb({"x?y.tmp", "/E"}, "y");
    EXPECT_EQ(r.out, kBanner + kPrompt + Line(".....", 4, "C:\\x\\y.tmp") + QuibbTotals(1, 4, 0));
    EXPECT_FALSE(Exists(c / "x\\y.tmp"));
    EXPECT_TRUE(Exists(c / "x/y.tmp"));
}

TEST_F(QuibbTest, EmptyTree) {
    // Without /AD the totals line is printed even when nothing was found.
    EXPECT_EQ(Quibb({}).out, kBanner + QuibbTotals(0, 0, 0));
}

// A directory this user may not enter is named on standard error; the walk goes on.
TEST_F(QuibbTest, DirectoryThatCannotBeEnteredIsReported) {
    if (!CanRunUnprivileged())
        GTEST_SKIP() << "needs root to run the tool as uid 65534";
    MakeDatedDir(c / "locked");
    MakeFile(c / "locked/secret.txt");
    chmod((c / "locked").c_str(), 0700);
    MakeDatedDir(c / "blind");
    MakeFile(c / "blind/unseen.txt");
    chmod((c / "blind").c_str(), 0711); // may be entered, not read
    MakeDatedDir(c / "open");
    MakeFile(c / "open/seen.txt");
    ToolResult r = Quibb({"*.txt"}, "", true);
    EXPECT_EQ(r.out, kBanner + Line(".....", 0, "C:\\open\\seen.txt") + QuibbTotals(1, 0, 0));
    std::vector<std::string> err = Sorted(SplitLines(r.err));
    EXPECT_EQ(err, (std::vector<std::string>{"QUIBB: cannot enter C:\\locked: Access is denied.",
                                             "QUIBB: cannot read C:\\blind: Access is denied."}));
    EXPECT_EQ(r.exitCode, 0);
}

} // namespace
