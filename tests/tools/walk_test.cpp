// SPDX-License-Identifier: MIT
// The tools' walk as an attacker and a changing tree meet it: directories swapped at the very
// moment the walk enters them, deep trees, hard links, nested drive roots, churn.
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "output.h"
#include "platform/drives.h"
#include "platform/linux/dirwalk.h"
#include "tool_runner.h"
#include "tools/quibb/quibb_main.h"
#include "tools/twindle/twindle_main.h"
#include "tree.h"

namespace {

const std::string kQuibbBanner = "QUIBB 2.2, by Dremmox (?=help)\n\n";
const std::string kTwindleBanner = "TWINDLE 2.2, by Dremmox (?=help)\n\n";
const std::string kPrompt = "Confirm erase files (y/n): \n";

std::string ReadAll(const std::string& path) {
    std::string text;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char buf[4096];
    for (ssize_t n; fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    if (fd >= 0)
        close(fd);
    return text;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The swap the enter hook makes: when the walk is about to open `g_victim`, that directory is
// moved aside and `g_replacement` put in its place (a link, or another directory).
std::string g_victim, g_aside, g_replacement;
bool g_asLink = false;

void SwapOnEnter(int dirFd, const char* name) {
    if (g_victim != name)
        return;
    g_victim.clear(); // once
    if (renameat(dirFd, name, dirFd, g_aside.c_str()) != 0)
        _exit(90);
    int rc = g_asLink ? symlinkat(g_replacement.c_str(), dirFd, name)
                      : renameat(AT_FDCWD, g_replacement.c_str(), dirFd, name);
    if (rc != 0)
        _exit(91);
}

// Runs a tool's main in a child of this test, with the enter hook set, in `cwd`, the root of C:.
ToolResult InProcess(int (*main)(int, char**), std::vector<std::string> args,
                     const std::string& cwd, const std::string& input,
                     host::EnterHook hook = SwapOnEnter) {
    TempTree io;
    const std::string out = io / "out", err = io / "err", in = io / "in";
    WriteFile(in, input);
    pid_t pid = fork();
    if (pid == 0) {
        int i = open(in.c_str(), O_RDONLY), o = open(out.c_str(), O_WRONLY | O_CREAT, 0644),
            e = open(err.c_str(), O_WRONLY | O_CREAT, 0644);
        dup2(i, 0);
        dup2(o, 1);
        dup2(e, 2);
        setenv("TZ", "UTC", 1);
        setenv("KORVANE_DRIVES", ("C=" + cwd).c_str(), 1);
        if (chdir(cwd.c_str()) != 0)
            _exit(92);
        ReloadDriveMap();
        host::SetEnterHookForTest(hook);
        std::vector<char*> argv{const_cast<char*>("tool")};
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int status = main(static_cast<int>(argv.size() - 1), argv.data());
        std::fflush(stdout);
        _exit(status);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ToolResult r;
    r.out = ReadAll(out);
    r.err = ReadAll(err);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

int QuibbMainFn(int argc, char** argv) {
    return quibb::QuibbMain(argc, argv);
}
int TwindleMainFn(int argc, char** argv) {
    return twindle::TwindleMain(argc, argv);
}

// Root erases *.bak while a user swaps a later sibling directory for a link to, or a rename
// of, a directory outside the tree: nothing outside is listed or erased, the swapped name is
// reported, and the run ends with its totals.
TEST(WalkSwap, DirectorySwappedAsItIsEnteredIsNotEntered) {
    for (bool asLink : {true, false}) {
        TempTree top;
        const std::string c = top / "c";
        MakeDatedDir(c);
        MakeDatedDir(c + "/a");
        MakeFile(c + "/a/one.bak", 1);
        MakeDatedDir(c + "/d");
        MakeFile(c + "/d/two.bak", 2);
        MakeDatedDir(top / "precious");
        MakeFile(top / "precious/precious.bak", 3);
        g_victim = "d";
        g_aside = "d.moved";
        g_replacement = top / "precious";
        g_asLink = asLink;
        ToolResult r = InProcess(QuibbMainFn, {"*.bak", "/E"}, c, "y");
        // A directory renamed into the tree is not the one listed either.
        EXPECT_TRUE(Exists(asLink ? top / "precious/precious.bak" : c + "/d/precious.bak"))
            << asLink;
        EXPECT_EQ(r.out.find("precious"), std::string::npos) << r.out;
        EXPECT_EQ(r.out, kQuibbBanner + kPrompt +
                             "..... 03/04/21 01:05p        1  C:\\a\\one.bak\n" +
                             QuibbTotals(1, 1, 0))
            << asLink;
        EXPECT_EQ(r.err, "QUIBB: cannot enter C:\\d: The system cannot find the path specified.\n");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_FALSE(Exists(c + "/a/one.bak"));
        EXPECT_TRUE(Exists(c + "/d.moved/two.bak"));
    }
}

// TWINDLE reports no twin from outside the tree: swapped on the walk, and on the second pass
// that comes back to read the twins' sizes.
TEST(WalkSwap, TwindleReadsNoTwinFromOutside) {
    TempTree top;
    const std::string c = top / "c";
    MakeDatedDir(c);
    MakeFile(c + "/x.txt", 1);
    MakeDatedDir(c + "/d");
    MakeFile(c + "/d/x.txt", 2);
    MakeDatedDir(top / "outside");
    MakeFile(top / "outside/x.txt", 3);
    g_victim = "d";
    g_aside = "d.moved";
    g_replacement = top / "outside";
    g_asLink = true;
    ToolResult r = InProcess(TwindleMainFn, {}, c, "");
    EXPECT_EQ(r.out, kTwindleBanner + "\n");
    EXPECT_EQ(r.exitCode, 0);
}

// The second pass goes back only to first copies' directories, by their path below the root:
// when a directory the walk has left is swapped meanwhile for a link or for another directory
// (here as the walk enters one below it), nothing is read from the replacement.
std::string g_when, g_movedFrom, g_movedTo, g_putThere;

void SwapAboveOnEnter(int, const char* name) {
    if (g_when != name)
        return;
    g_when.clear(); // once
    if (rename(g_movedFrom.c_str(), g_movedTo.c_str()) != 0)
        _exit(90);
    if ((g_asLink ? symlink(g_putThere.c_str(), g_movedFrom.c_str())
                  : rename(g_putThere.c_str(), g_movedFrom.c_str())) != 0)
        _exit(91);
}

TEST(WalkSwap, TwindleSecondPassReadsNoTwinFromOutside) {
    for (bool asLink : {true, false}) {
        TempTree top;
        const std::string c = top / "c";
        MakeDatedDir(c);
        MakeDatedDir(c + "/a");
        MakeFile(c + "/a/x.txt", 1); // the first copy, read in the second pass
        MakeDatedDir(c + "/a/b");
        MakeFile(c + "/a/b/x.txt", 2);
        MakeDatedDir(top / "outside");
        MakeFile(top / "outside/x.txt", 3);
        // Unswapped, the tree gives the pair.
        g_when.clear();
        EXPECT_NE(InProcess(TwindleMainFn, {}, c, "", SwapAboveOnEnter).out.find("C:\\a\\x.txt"),
                  std::string::npos);
        g_when = "b";
        g_movedFrom = c + "/a";
        g_movedTo = top / "a.moved";
        g_putThere = top / "outside";
        g_asLink = asLink;
        ToolResult r = InProcess(TwindleMainFn, {}, c, "", SwapAboveOnEnter);
        EXPECT_EQ(r.out, kTwindleBanner + "\n") << asLink;
        EXPECT_EQ(r.exitCode, 0);
    }
}

// 1,500 levels, paths of 9,000 bytes: listed whole, twins found at both ends. The walk's cost
// per directory does not grow with its depth (the bench times it); here it must simply finish.
TEST(WalkDepth, FifteenHundredLevels) {
    TempTree c;
    const int levels = 1500;
    std::string os2 = "C:";
    int fd = open(c.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < levels; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "d%04d", i);
        ASSERT_EQ(mkdirat(fd, name, 0755), 0);
        int next = openat(fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = next;
        os2 += "\\";
        os2 += name;
    }
    int file = openat(fd, "deep.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    timespec ts[2] = {{Utc(2021, 3, 4), 0}, {Utc(2021, 3, 4), 0}};
    futimens(file, ts);
    close(file);
    close(fd);
    MakeFile(c / "DEEP.TXT", 0);
    ASSERT_GT(os2.size(), 8000u);

    ToolCall call;
    call.program = ToolPath("quibb");
    call.args = {"deep.txt"};
    call.cwd = c.Root();
    call.drives = "C=" + c.Root();
    ToolResult r = RunTool(call);
    const std::string deep = "..... 03/04/21 01:05p        0  " + os2 + "\\deep.txt\n";
    EXPECT_EQ(r.out, kQuibbBanner + "..... 03/04/21 01:05p        0  C:\\DEEP.TXT\n" + deep +
                         QuibbTotals(2, 0, 0));
    EXPECT_EQ(r.err, "");
    call.program = ToolPath("twindle");
    call.args = {};
    r = RunTool(call);
    EXPECT_EQ(r.out, kTwindleBanner + ".... 03/04/21        0  " + os2 + "\\deep.txt\n" +
                         ".... 03/04/21        0  C:\\DEEP.TXT\n\nDuplicate files: 2\n\n");
    EXPECT_EQ(r.exitCode, 0);
}

// Erasing a read-only file removes its name only: another link to it, outside the tree, keeps
// its mode.
TEST(WalkErase, ReadOnlyFileIsUnlinkedWithoutAModeChange) {
    TempTree top;
    const std::string c = top / "c";
    MakeDatedDir(c);
    MakeFile(c + "/ro.bak", 4);
    chmod((c + "/ro.bak").c_str(), 0444);
    ASSERT_EQ(link((c + "/ro.bak").c_str(), (top / "kept").c_str()), 0);
    ToolCall call;
    call.program = ToolPath("quibb");
    call.args = {"*.bak", "/E"};
    call.cwd = c;
    call.drives = "C=" + c;
    call.input = "y";
    ToolResult r = RunTool(call);
    EXPECT_EQ(r.out, kQuibbBanner + kPrompt + "..R.. 03/04/21 01:05p        4  C:\\ro.bak\n" +
                         QuibbTotals(1, 4, 0));
    EXPECT_FALSE(Exists(c + "/ro.bak"));
    struct stat st {};
    ASSERT_EQ(stat((top / "kept").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// C=/x;D=/x/sub: each file belongs to one drive, so it is listed once and is no twin of itself.
TEST(WalkDrives, NestedDriveRootsListEachFileOnce) {
    TempTree x;
    MakeFile(x / "top.txt", 1);
    MakeDatedDir(x / "sub");
    MakeFile(x / "sub/inner.txt", 2);
    MakeDatedDir(x / "sub/deeper");
    MakeFile(x / "sub/deeper/top.txt", 3);
    const std::string drives = "C=" + x.Root() + ";D=" + x.Root() + "/sub";
    ToolCall call;
    call.program = ToolPath("quibb");
    call.args = {"*.txt", "/AD"};
    call.cwd = x.Root();
    call.drives = drives;
    ToolResult r = RunTool(call);
    EXPECT_EQ(r.out, kQuibbBanner + "..... 03/04/21 01:05p        1  C:\\top.txt\n" +
                         QuibbTotals(1, 1, 0) + "\n\n" +
                         "..... 03/04/21 01:05p        2  D:\\inner.txt\n" +
                         "..... 03/04/21 01:05p        3  D:\\deeper\\top.txt\n" +
                         QuibbTotals(2, 5, 0) + "\n\n");
    // The same root under two letters is walked once.
    call.drives = "C=" + x.Root() + ";E=" + x.Root();
    call.args = {"top.txt", "/AD"};
    r = RunTool(call);
    EXPECT_EQ(Sorted(ListedPaths(r.out)),
              (std::vector<std::string>{"C:\\sub\\deeper\\top.txt", "C:\\top.txt"}));

    call.program = ToolPath("twindle");
    call.drives = drives;
    for (const char* only : {"inner.txt", "top.txt"}) {
        call.args = {"/A", only};
        r = RunTool(call);
        std::string expected = kTwindleBanner + "\n";
        if (std::string(only) == "top.txt")
            expected = kTwindleBanner + ".... 03/04/21        3  D:\\deeper\\top.txt\n" +
                       ".... 03/04/21        1  C:\\top.txt\n\nDuplicate files: 2\n\n";
        EXPECT_EQ(r.out, expected) << only;
    }
}

// A process renames, removes, recreates and swaps directories for links while the tools walk:
// every run ends normally with its totals.
TEST(WalkChurn, ChangingTreeEndsWithTotals) {
    TempTree c;
    for (int i = 0; i < 20; ++i) {
        const std::string d = c / ("d" + std::to_string(i));
        MakeDatedDir(d);
        for (int j = 0; j < 20; ++j)
            MakeFile(d + "/f" + std::to_string(j) + ".log", 1);
        MakeDatedDir(d + "/inner");
        MakeFile(d + "/inner/x.log", 1);
    }
    pid_t churn = fork();
    if (churn == 0) {
        for (unsigned n = 0;; ++n) {
            const std::string d = c / ("d" + std::to_string(n % 20));
            const std::string moved = d + ".moved";
            rename(d.c_str(), moved.c_str());
            // Each step may find the name taken or gone by the walk's own doing: no matter.
            if (symlink("/", d.c_str()) == 0)
                unlink(d.c_str());
            rename(moved.c_str(), d.c_str());
            const std::string f = d + "/inner/x.log";
            unlink(f.c_str());
            close(open(f.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            const std::string e = d + "/inner";
            rename(e.c_str(), (e + "2").c_str());
            rename((e + "2").c_str(), e.c_str());
        }
    }
    ToolCall call;
    call.cwd = c.Root();
    call.drives = "C=" + c.Root();
    for (int run = 0; run < 10; ++run) {
        call.program = ToolPath("quibb");
        call.args = {"*.log"};
        ToolResult r = RunTool(call);
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("\nFiles: "), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("QUIBB error"), std::string::npos) << r.out;
        EXPECT_TRUE(EndsWith(r.out, " slack)\n")) << r.out;
        call.program = ToolPath("twindle");
        call.args = {};
        r = RunTool(call);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out.compare(0, kTwindleBanner.size(), kTwindleBanner), 0);
        EXPECT_TRUE(EndsWith(r.out, "\n\n")) << r.out;
    }
    kill(churn, SIGKILL);
    waitpid(churn, nullptr, 0);
}

// Each walk, of one drive or of all, run in-process in a child that reports whether it stands
// where it started: the walker never moves the current directory.
TEST(Walks, LeaveTheCurrentDriveAndDirectoryAsFound) {
    TempTree c, d;
    MakeDatedDir(c / "x");
    MakeDatedDir(c / "x/y");
    MakeFile(c / "x/y/f.txt");
    MakeFile(d / "f.txt");
    const struct {
        const char* tool;
        int (*main)(int, char**);
        const char* arg; // "" for none
    } cases[] = {
        {"quibb", quibb::QuibbMain, ""},
        {"quibb", quibb::QuibbMain, "/AD"},
        {"twindle", twindle::TwindleMain, ""},
        {"twindle", twindle::TwindleMain, "/A"},
    };
    for (const auto& run : cases) {
        pid_t pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            setenv("KORVANE_DRIVES", ("C=" + c.Root() + ";D=" + d.Root()).c_str(), 1);
            ReloadDriveMap();
            if (chdir((c / "x/y").c_str()) != 0)
                _exit(2);
            std::string name = run.tool, arg = run.arg;
            char* argv[] = {name.data(), arg.data(), nullptr};
            run.main(arg.empty() ? 1 : 2, argv);
            char* cwd = getcwd(nullptr, 0);
            _exit(cwd && std::string(cwd) == c / "x/y" ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << run.tool << " " << run.arg;
    }
}

} // namespace
