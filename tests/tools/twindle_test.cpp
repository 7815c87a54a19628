// SPDX-License-Identifier: MIT
// TWINDLE, the built binary, on trees made for each test. Copies of a name sit in different
// directories, one below the other, so that walk order is fixed by the tree itself.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "output.h"
#include "platform/drives.h"
#include "tool_runner.h"
#include "tools/twindle/twindle_main.h"
#include "tree.h"

namespace {

// Compares the tool's whole standard output with text put together from the banner, Twin lines and
// a Count line. Tests fill the tree c, which is mapped as drive C:, and then run the tool from its
// root through Twindle(). Where the file system decides the order of two groups, both orders are
// accepted. The pairwise test computes its expected report from a second walk of the same tree,
// and the last test calls TwindleMain in a forked child, whose working directory can be read
// afterwards.
const std::string kBanner = "TWINDLE 2.2, by Dremmox (?=help)\n\n";

// One report line. The size is right-aligned in eight columns and two spaces precede the path, so
// size 2 prints seven spaces and a 2; a longer number widens the field. Only the short head goes
// through the fixed buffer (at most 36 characters with four attributes and an eight-character
// date), so the path may have any length.
std::string Twin(const char* attrs, uint64_t size, const std::string& path,
                 const char* date = kDefaultStamp) {
    char head[64];
    std::snprintf(head, sizeof head, "%s %s %8llu  ", attrs, date,
                  static_cast<unsigned long long>(size));
    return head + path + "\n";
}

// The number covers all printed lines, first copies included: a group of three and a group of two
// give 5, not 3.
std::string Count(int n) {
    return "Duplicate files: " + std::to_string(n) + "\n\n";
}

class TwindleTest : public ::testing::Test {
  protected:
    TempTree c;
    ToolResult Twindle(std::vector<std::string> args, bool unprivileged = false) {
        ToolCall call;
        call.program = ToolPath("twindle");
        call.args = std::move(args);
        call.cwd = c.Root();
        call.drives = "C=" + c.Root();
        call.unprivileged = unprivileged;
        return RunTool(call);
    }
    // a/ and a/b/ below the root, plus a file in every directory that has no twin.
    void Chain() {
        MakeDatedDir(c / "a");
        MakeDatedDir(c / "a/b");
        MakeFile(c / "unique0.txt");
        MakeFile(c / "a/unique1.txt");
        MakeFile(c / "a/b/unique2.txt");
    }
};

TEST_F(TwindleTest, UsageText) {
    // The question mark wins over a valid switch: the usage text replaces the search, and the exit
    // code is still 0.
    ToolResult r = Twindle({"/S", "?"});
    EXPECT_EQ(r.out, kBanner + "Usage: <filespec> [/S, /D, /A, /I]\n"
                               "\t/S    include size comparison\n"
                               "\t/D    include date comparison\n"
                               "\t/A    search all drives\n"
                               "\t/I    run at idle time\n"
                               "\t?     help\n");
    EXPECT_EQ(r.exitCode, 0);
}

// Each group: the later copies in walk order, then the first copy, then an empty line;
// groups in the order of their first copies.
TEST_F(TwindleTest, ThreeCopiesFirstCopyLast) {
    Chain();
    // The sizes differ so that each line shows which copy it stands for; without /S they do not
    // keep the copies apart.
    MakeFile(c / "X.TXT", 1);
    MakeFile(c / "a/x.txt", 2);
    MakeFile(c / "a/b/x.Txt", 3);
    MakeFile(c / "a/q.dat", 4);
    MakeFile(c / "a/b/Q.DAT", 4);
    // 0x27 is read-only 0x01, hidden 0x02, system 0x04 and archive 0x20 together, expected as HSRA
    // in the report.
    SetDosAttrib(c / "a/b/Q.DAT", "0x27");
    // The mode changes last, because setting a user attribute needs write permission on the file
    // unless the test runs as root.
    chmod((c / "a/b/Q.DAT").c_str(), 0444);
    for (const char* idle : {"", "/I"}) {
        std::vector<std::string> args;
        // An empty string must not be passed on: the tool would take it for a pattern and refuse
        // it.
        if (*idle)
            args.push_back(idle);
        ToolResult r = Twindle(args);
        EXPECT_EQ(r.out, kBanner + Twin("....", 2, "C:\\a\\x.txt") +
                             Twin("....", 3, "C:\\a\\b\\x.Txt") + Twin("....", 1, "C:\\X.TXT") +
                             "\n" + Twin("HSRA", 4, "C:\\a\\b\\Q.DAT") +
                             Twin("....", 4, "C:\\a\\q.dat") + "\n" + Count(5));
        EXPECT_EQ(r.exitCode, 0);
    }
}

TEST_F(TwindleTest, SizeAndDateComparisons) {
    Chain();
    // Two copies of 5 bytes and one of 6: under /S the 6-byte file has no equal and drops out of
    // the group.
    MakeFile(c / "s.txt", 5);
    MakeFile(c / "a/S.TXT", 5);
    MakeFile(c / "a/b/s.txt", 6);
    // Same day at other hours is the same date; the next day is not.
    MakeFile(c / "d.txt", 0, Utc(2021, 3, 4, 1, 0));
    MakeFile(c / "a/D.txt", 0, Utc(2021, 3, 4, 23, 0));
    MakeFile(c / "a/b/d.txt", 0, Utc(2021, 3, 5, 12, 0));
    const std::string s3 = Twin("....", 5, "C:\\a\\S.TXT") + Twin("....", 6, "C:\\a\\b\\s.txt") +
                           Twin("....", 5, "C:\\s.txt") + "\n";
    const std::string s2 = Twin("....", 5, "C:\\a\\S.TXT") + Twin("....", 5, "C:\\s.txt") + "\n";
    const std::string d3 = Twin("....", 0, "C:\\a\\D.txt") +
                           Twin("....", 0, "C:\\a\\b\\d.txt", "03/05/21") +
                           Twin("....", 0, "C:\\d.txt") + "\n";
    const std::string d2 = Twin("....", 0, "C:\\a\\D.txt") + Twin("....", 0, "C:\\d.txt") + "\n";
    // The root's two files come in the file system's order, so each group is checked alone.
    struct Case {
        // The switches come with a slash or a dash and in either case, so the table also fixes how
        // they may be written.
        std::vector<std::string> args;
        std::string sizeGroup, dateGroup;
        // The lines of both groups together: 3 + 3 without comparisons, 3 + 2 with one of them, 2
        // + 2 with both.
        int count;
    } cases[] = {
        {{}, s3, d3, 6},
        {{"/S"}, s2, d3, 5},
        {{"-d"}, s3, d2, 5},
        {{"/s", "/D"}, s2, d2, 4},
    };
    for (const Case& k : cases) {
        ToolResult r = Twindle(k.args);
        EXPECT_TRUE(r.out == kBanner + k.sizeGroup + k.dateGroup + Count(k.count) ||
                    r.out == kBanner + k.dateGroup + k.sizeGroup + Count(k.count))
            << r.out;
    }
}

// The report against the search it stands for, comparing every file with every other: the
// tree is read here in the file system's own order, as the walk reads it.
struct RefFile {
    // The path starts at the root and has no drive, as in "\a\x.txt"; PairwiseReport puts "C:"
    // before it.
    std::string path, name;
    uint64_t size;
    // Kept as the printed text, so that comparing dates means comparing days and ignores the hour.
    std::string date;
};

// Lists the files of a directory before it goes into any subdirectory, both in readdir order;
// sorting the names here would change which copy comes first. The root "\" already ends in a
// separator, so a name is appended directly ("\x"), while below it one is added ("\d1\x").
void ReferenceWalk(const std::string& host, const std::string& os2, std::vector<RefFile>& out) {
    std::vector<std::string> names;
    DIR* d = opendir(host.c_str());
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    // Closed before the recursion, so a deep tree does not hold one open stream per level.
    closedir(d);
    std::vector<std::string> subdirs;
    for (const std::string& n : names) {
        struct stat st {};
        // With lstat a link to a directory is recorded as a file and not entered.
        lstat((host + "/" + n).c_str(), &st);
        if (S_ISDIR(st.st_mode)) {
            subdirs.push_back(n);
            continue;
        }
        struct tm tm {};
        // UTC, to agree with the tools, which run with TZ=UTC. tm_year counts from 1900, so 2021
        // is 121 and prints as 21.
        gmtime_r(&st.st_mtime, &tm);
        char date[48];
        std::snprintf(date, sizeof date, "%02d/%02d/%02d", tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_year % 100);
        out.push_back({os2.size() > 1 ? os2 + "\\" + n : os2 + n, n,
                       static_cast<uint64_t>(st.st_size), date});
    }
    for (const std::string& n : subdirs)
        ReferenceWalk(host + "/" + n, os2.size() > 1 ? os2 + "\\" + n : os2 + n, out);
}

// Takes each file not yet printed as a first copy, prints all its matches in walk order and then
// the file itself. Having equal names, sizes and dates carries over from file to file, so the
// matches of an unprinted file are unprinted too and no line appears twice.
std::string PairwiseReport(const std::vector<RefFile>& files, bool size, bool date) {
    // Folding byte by byte is enough here, because the names in the pairwise test are plain ASCII.
    auto lower = [](std::string s) {
        for (char& ch : s)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    std::vector<bool> printed(files.size(), false);
    std::string out;
    int count = 0;
    for (size_t f = 0; f < files.size(); ++f) {
        if (printed[f])
            continue;
        bool any = false;
        for (size_t g = 0; g < files.size(); ++g) {
            if (g == f || lower(files[g].name) != lower(files[f].name) ||
                (size && files[g].size != files[f].size) ||
                (date && files[g].date != files[f].date))
                continue;
            // The attributes are fixed dots, so the compared tree must hold no file with DOS
            // attributes set.
            out += Twin("....", files[g].size, "C:" + files[g].path, files[g].date.c_str());
            printed[g] = any = true;
            ++count;
        }
        if (any) {
            out += Twin("....", files[f].size, "C:" + files[f].path, files[f].date.c_str()) + "\n";
            printed[f] = true;
            ++count;
        }
    }
    // Without any group a single empty line stands in place of the count.
    return kBanner + out + (count ? Count(count) : "\n");
}

TEST_F(TwindleTest, ReportIsThatOfThePairwiseSearch) {
    std::mt19937 rng(7);
    std::vector<std::string> dirs{""}; // relative to the root
    auto under = [](const std::string& dir, const std::string& name) {
        return dir.empty() ? name : dir + "/" + name;
    };
    for (int i = 1; i < 30; ++i) {
        dirs.push_back(under(dirs[rng() % dirs.size()], "d" + std::to_string(i)));
        MakeDatedDir(c / dirs.back());
    }
    const char* pool[] = {"a.txt", "b.dat", "readme", "x", "Makefile", "c.h"};
    for (int i = 0; i < 150; ++i) {
        std::string name = pool[rng() % 6];
        for (char& ch : name)
            if (rng() % 2)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        std::string path = c / under(dirs[rng() % dirs.size()], name);
        if (!Exists(path))
            MakeFile(path, rng() % 2, Utc(2021, 3, 4 + static_cast<int>(rng() % 2)));
    }
    std::vector<RefFile> files;
    ReferenceWalk(c.Root(), "\\", files);
    for (bool size : {false, true})
        for (bool date : {false, true}) {
            std::vector<std::string> args;
            if (size)
                args.push_back("/S");
            if (date)
                args.push_back("/D");
            EXPECT_EQ(Twindle(args).out, PairwiseReport(files, size, date)) << size << date;
        }
}

TEST_F(TwindleTest, NoRepeatedNamesPrintsBannerAndOneEmptyLine) {
    Chain();
    // Chain() leaves three files with three different names, so there is no group and no count
    // line.
    EXPECT_EQ(Twindle({}).out, kBanner + "\n");
}

TEST_F(TwindleTest, EmptyTree) {
    EXPECT_EQ(Twindle({}).out, kBanner + "\n");
}

TEST_F(TwindleTest, PatternChoosesTheCollectedFiles) {
    Chain();
    MakeFile(c / "n.txt");
    MakeFile(c / "n.dat");
    MakeFile(c / "a/N.TXT");
    MakeFile(c / "a/N.DAT");
    // The pattern ignores case and takes N.TXT as well. The .dat pair is a twin too, but is
    // neither listed nor counted.
    EXPECT_EQ(Twindle({"*.txt"}).out, kBanner + Twin("....", 0, "C:\\a\\N.TXT") +
                                          Twin("....", 0, "C:\\n.txt") + "\n" + Count(2));
}

// Case is folded as the user's language has it; the names print as they are on disk, and a
// byte that is no UTF-8 only ever matches itself.
TEST_F(TwindleTest, NamesFoldBeyondAscii) {
    Chain();
    MakeFile(c / "\xc3\x84pfel.txt");   // Äpfel.txt
    MakeFile(c / "a/\xc3\xa4pfel.TXT"); // äpfel.TXT
    MakeFile(c / "a/b/apfel.txt");      // another name
    MakeFile(c / "raw\xff.x");
    MakeFile(c / "a/RAW\xff.X");
    MakeFile(c / "a/b/raw\xfe.x");
    ToolResult r = Twindle({});
    const std::string apfel =
        Twin("....", 0, "C:\\a\\\xc3\xa4pfel.TXT") + Twin("....", 0, "C:\\\xc3\x84pfel.txt") + "\n";
    const std::string raw =
        Twin("....", 0, "C:\\a\\RAW\xff.X") + Twin("....", 0, "C:\\raw\xff.x") + "\n";
    EXPECT_TRUE(r.out == kBanner + apfel + raw + Count(4) ||
                r.out == kBanner + raw + apfel + Count(4))
        << r.out;
}

// Letters beyond ASCII that fold to ASCII ones ("ſ" as "s", the Kelvin sign as "k"): names
// spelt with them are copies of the ASCII names, in a directory of their own.
TEST_F(TwindleTest, NamesFoldToAsciiFromOtherLetters) {
    Chain();
    MakeFile(c / "sunkiln.txt");
    MakeFile(c / "a/b/\xc5\xbfUN\xe2\x84\xaaILN.TXT"); // long s, Kelvin sign
    EXPECT_EQ(Twindle({}).out, kBanner +
                                   Twin("....", 0, "C:\\a\\b\\\xc5\xbfUN\xe2\x84\xaaILN.TXT") +
                                   Twin("....", 0, "C:\\sunkiln.txt") + "\n" + Count(2));
}

TEST_F(TwindleTest, AllDrivesFindCopiesAcrossDrives) {
    TempTree d;
    MakeFile(c / "same.txt", 1);
    MakeDatedDir(d / "sub");
    MakeFile(d / "sub/SAME.TXT", 2);
    ToolCall call;
    call.program = ToolPath("twindle");
    call.args = {"/A"};
    call.cwd = c.Root();
    call.drives = "C=" + c.Root() + ";D=" + d.Root() + ";E=/nonexistent/korvane";
    ToolResult r = RunTool(call);
    EXPECT_EQ(r.out, kBanner + Twin("....", 2, "D:\\sub\\SAME.TXT") +
                         Twin("....", 1, "C:\\same.txt") + "\n" + Count(2));
    // Without /A only the current drive.
    call.args = {};
    EXPECT_EQ(RunTool(call).out, kBanner + "\n");
}

// A link to a directory is a file named like the link; the tree behind it is not read twice.
TEST_F(TwindleTest, SymbolicLinksAreNotFollowed) {
    MakeDatedDir(c / "real");
    MakeFile(c / "real/inside.txt");
    MakeDatedDir(c / "a");
    ASSERT_EQ(symlink("real", (c / "link").c_str()), 0);
    ASSERT_EQ(symlink("../real", (c / "a/Link").c_str()), 0);
    SetTimes(c / "link", Utc(2021, 3, 4), Utc(2021, 3, 4));
    SetTimes(c / "a/Link", Utc(2021, 3, 4), Utc(2021, 3, 4));
    struct stat st {};
    lstat((c / "link").c_str(), &st);
    const uint64_t rootLink = static_cast<uint64_t>(st.st_size);
    lstat((c / "a/Link").c_str(), &st);
    const uint64_t innerLink = static_cast<uint64_t>(st.st_size);
    EXPECT_EQ(Twindle({}).out, kBanner + Twin("....", innerLink, "C:\\a\\Link") +
                                   Twin("....", rootLink, "C:\\link") + "\n" + Count(2));
}

TEST_F(TwindleTest, SizesBeyondFourGigabytes) {
    MakeFile(c / "big.img", 3ULL << 30);
    MakeDatedDir(c / "a");
    MakeFile(c / "a/big.img", 3ULL << 30);
    EXPECT_EQ(Twindle({"/S"}).out, kBanner + Twin("....", 3ULL << 30, "C:\\a\\big.img") +
                                       Twin("....", 3ULL << 30, "C:\\big.img") + "\n" + Count(2));
}

TEST_F(TwindleTest, AwkwardNamesAndDeepTrees) {
    const std::string odd = "tab\there\nnew \xff";
    MakeFile(c / odd);
    // A chain of directories whose path is longer than PATH_MAX, with a copy at the bottom.
    const std::string os2 = MakeDeepFile(c.Root(), std::string(120, 'q'), 40, odd);
    ToolResult r = Twindle({});
    EXPECT_EQ(r.out, kBanner + Twin("....", 0, os2 + "\\" + odd) + Twin("....", 0, "C:\\" + odd) +
                         "\n" + Count(2));
}

// Written as a path, "d:dir" would name drive D, and "b\\s" directory s in b.
TEST_F(TwindleTest, DirectoriesNamedLikePaths) {
    MakeFile(c / "twin.x");
    MakeDatedDir(c / "d:dir");
    MakeFile(c / "d:dir/TWIN.X");
    MakeFile(c / "pair.y");
    MakeDatedDir(c / "b\\s");
    MakeFile(c / "b\\s/PAIR.Y");
    const std::string twin = Twin("....", 0, "C:\\d:dir\\TWIN.X") + Twin("....", 0, "C:\\twin.x");
    const std::string pair = Twin("....", 0, "C:\\b\\s\\PAIR.Y") + Twin("....", 0, "C:\\pair.y");
    // Both groups start in the root, whose files come in the file system's order.
    ToolResult r = Twindle({});
    EXPECT_TRUE(r.out == kBanner + twin + "\n" + pair + "\n" + Count(4) ||
                r.out == kBanner + pair + "\n" + twin + "\n" + Count(4))
        << r.out;
}

TEST_F(TwindleTest, DirectoryThatCannotBeEnteredIsLeftOutSilently) {
    if (!CanRunUnprivileged())
        GTEST_SKIP() << "needs root to run the tool as uid 65534";
    MakeFile(c / "x.txt");
    MakeDatedDir(c / "locked");
    MakeFile(c / "locked/x.txt");
    chmod((c / "locked").c_str(), 0700);
    MakeDatedDir(c / "open");
    MakeFile(c / "open/y.txt");
    MakeDatedDir(c / "open/deeper");
    MakeFile(c / "open/deeper/Y.TXT");
    ToolResult r = Twindle({}, true);
    EXPECT_EQ(r.out, kBanner + Twin("....", 0, "C:\\open\\deeper\\Y.TXT") +
                         Twin("....", 0, "C:\\open\\y.txt") + "\n" + Count(2));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitCode, 0);
}

} // namespace
