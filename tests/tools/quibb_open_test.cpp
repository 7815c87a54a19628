// SPDX-License-Identifier: MIT
// QUIBB /O, the files another process has open: never its own (its open files and what it
// maps, its executable among them), never decided by opening a device or a FIFO, never a file
// it merely may not open.
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "output.h"
#include "tool_runner.h"
#include "tree.h"

namespace {

const char kHiddenNote[] = "QUIBB: without the rights to see other users' processes, files only "
                           "they have open are not listed\n";

class QuibbOpen : public ::testing::Test {
  protected:
    TempTree c;
    ToolResult Quibb(const std::string& program, bool unprivileged = false) {
        ToolCall call;
        call.program = program;
        call.args = {"/O"};
        call.cwd = c.Root();
        call.drives = "C=" + c.Root();
        call.unprivileged = unprivileged;
        return RunTool(call);
    }
};

TEST_F(QuibbOpen, ItsOwnExecutableIsNotOpenElsewhere) {
    std::filesystem::copy_file(ToolPath("quibb"), c / "quibb");
    chmod((c / "quibb").c_str(), 0755);
    MakeFile(c / "held.log", 10);
    int fd = open((c / "held.log").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ToolResult r = Quibb(c / "quibb");
    close(fd);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ListedPaths(r.out), std::vector<std::string>{"C:\\held.log"}) << r.out;
    EXPECT_EQ(r.err, "");
}

// Opening a device may act on it, a FIFO waits for its other end: both are looked up among
// the other processes' open files instead. inotify sees every open of the tree's entries.
TEST_F(QuibbOpen, DevicesAndFifosAreNeverOpened) {
    ASSERT_EQ(mkfifo((c / "idle.fifo").c_str(), 0666), 0);
    ASSERT_EQ(mkfifo((c / "held.fifo").c_str(), 0666), 0);
    const bool devices = mknod((c / "null.dev").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                         // a local/experimental major with no driver: an open fails
                         mknod((c / "none.dev").c_str(), S_IFCHR | 0666, makedev(240, 7)) == 0;
    int held = open((c / "held.fifo").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, c.Root().c_str(), IN_OPEN), 0);

    ToolResult r = Quibb(ToolPath("quibb"));
    close(held);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ListedPaths(r.out), std::vector<std::string>{"C:\\held.fifo"}) << r.out;

    std::set<std::string> opened;
    alignas(inotify_event) char buf[65536];
    ssize_t n;
    while ((n = read(watch, buf, sizeof buf)) > 0)
        for (char* p = buf; p < buf + n;) {
            auto* e = reinterpret_cast<inotify_event*>(p);
            if (e->len)
                opened.insert(e->name);
            p += sizeof(inotify_event) + e->len;
        }
    close(watch);
    for (const char* name : {"idle.fifo", "held.fifo", "null.dev", "none.dev"})
        EXPECT_EQ(opened.count(name), 0u) << name << " was opened";
    if (!devices)
        GTEST_SKIP() << "device nodes need root; the FIFOs were checked";
}

// Run without rights: a file it may not open is not "open", and it says once that other
// users' open files are hidden from it.
TEST_F(QuibbOpen, WithoutRightsItSaysSoOnce) {
    if (!CanRunUnprivileged())
        GTEST_SKIP() << "needs root to run the tool as uid 65534";
    chmod(c.Root().c_str(), 0755);
    WriteFile(c / "secret", "x");
    chmod((c / "secret").c_str(), 0600);
    WriteFile(c / "other", "y");
    chmod((c / "other").c_str(), 0600);
    ToolResult r = Quibb(ToolPath("quibb"), true);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ListedPaths(r.out), std::vector<std::string>{}) << r.out;
    EXPECT_EQ(r.err, kHiddenNote);
    // With the rights there is nothing to say.
    EXPECT_EQ(Quibb(ToolPath("quibb")).err, "");
}

} // namespace
