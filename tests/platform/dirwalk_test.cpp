// SPDX-License-Identifier: MIT
// The walker: bounded descriptors on deep trees, the way back by inode, replaced entries.
#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core_support.h"
#include "platform/linux/dirwalk.h"
#include "processes.h"

namespace {

using host::DirChain;
using host::TreeWalk;

std::string Level(int i) {
    return "l" + std::to_string(i);
}

// A chain of `levels` directories below `root`.
void MakeChain(const std::string& root, int levels) {
    std::string p = root;
    for (int i = 0; i < levels; ++i) {
        p += "/" + Level(i);
        ASSERT_EQ(mkdir(p.c_str(), 0755), 0);
    }
}

// Down 60 levels with room for 4 descriptors, and back up again: never more than 4 open, and
// every level on the way back is the directory it was on the way down, even where a directory
// was moved meanwhile (its identity, not its name, is what the way back follows).
TEST(DirChain, BoundedDescriptorsAndTheWayBack) {
    TempTree t;
    MakeChain(t.Root(), 60);
    DirChain chain(4);
    ASSERT_EQ(chain.OpenRoot(t.Root()), 0);
    std::vector<host::NodeId> down{chain.id()};
    for (int i = 0; i < 60; ++i) {
        ASSERT_EQ(chain.Enter(Level(i).c_str(), 0), 0) << i;
        EXPECT_LE(chain.openCount(), 4u);
        down.push_back(chain.id());
    }
    // Level 30 moves to the root: the chain comes back through it, then finds level 29 by name.
    std::string l30 = t.Root();
    for (int i = 0; i <= 30; ++i)
        l30 += "/" + Level(i);
    ASSERT_EQ(rename(l30.c_str(), (t.Root() + "/moved").c_str()), 0);
    for (int i = 60; i > 0; --i) {
        ASSERT_EQ(chain.Leave(), 0) << i;
        EXPECT_EQ(chain.id(), down[i - 1]) << i;
        EXPECT_LE(chain.openCount(), 4u);
        EXPECT_GE(chain.fd(), 0);
    }
    EXPECT_EQ(chain.depth(), 0u);
}

TEST(DirChain, RefusesLinksOtherDirectoriesAndExcludedRoots) {
    TempTree t;
    ASSERT_EQ(mkdir((t.Root() + "/a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((t.Root() + "/b").c_str(), 0755), 0);
    ASSERT_EQ(symlink("a", (t.Root() + "/link").c_str()), 0);
    struct stat a {
    }, b{};
    ASSERT_EQ(stat((t.Root() + "/a").c_str(), &a), 0);
    ASSERT_EQ(stat((t.Root() + "/b").c_str(), &b), 0);
    DirChain chain;
    ASSERT_EQ(chain.OpenRoot(t.Root()), 0);
    EXPECT_EQ(chain.Enter("link", 0), ENOENT);
    EXPECT_EQ(chain.Enter("a", b.st_ino), ENOENT); // "a" is not the directory listed
    chain.Exclude({{b.st_dev, b.st_ino}});
    EXPECT_EQ(chain.Enter("b", b.st_ino), DirChain::kNotEntered);
    EXPECT_EQ(chain.Enter("a", a.st_ino), 0);
    EXPECT_EQ(chain.depth(), 1u);
}

// A directory's entries, then its chosen subdirectories in listing order; with leaves, each
// directory is left after its subtree, deepest first.
TEST(TreeWalk, OrderOfVisitsAndLeaves) {
    TempTree t;
    MakeChain(t.Root(), 2);
    ASSERT_EQ(mkdir((t.Root() + "/z").c_str(), 0755), 0);
    t.File("l0/f.txt", "x");
    TreeWalk w;
    w.ReportLeaves(true);
    ASSERT_EQ(w.Open(t.Root()), 0);
    std::vector<std::string> seen;
    for (TreeWalk::Step s; (s = w.Next()) != TreeWalk::End;) {
        if (s == TreeWalk::Leave) {
            seen.push_back("leave " + w.name());
            continue;
        }
        ASSERT_EQ(s, TreeWalk::Visit);
        seen.push_back("visit " + w.name());
        std::vector<std::string> files;
        for (host::Listed e; w.NextEntry(e);) {
            if (w.IsDirectory(e))
                w.EnterLater(e);
            else
                seen.push_back("file " + std::string(e.name));
        }
    }
    // The root's two subdirectories come in the file system's order.
    const std::vector<std::string> l0First = {"visit ",   "visit l0", "file f.txt", "visit l1",
                                              "leave l1", "leave l0", "visit z",    "leave z"};
    const std::vector<std::string> zFirst = {"visit ",     "visit z",  "leave z",  "visit l0",
                                             "file f.txt", "visit l1", "leave l1", "leave l0"};
    EXPECT_TRUE(seen == l0First || seen == zFirst);
}

TEST(DirWalk, ReplacedEntriesAreNotExaminedNorErased) {
    TempTree t;
    t.File("f", "1");
    t.File("g", "2");
    struct stat f {};
    ASSERT_EQ(lstat((t.Root() + "/f").c_str(), &f), 0);
    int dir = open(t.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat d {};
    fstat(dir, &d);
    // "g" takes the name "f": the listed "f" has gone.
    ASSERT_EQ(rename((t.Root() + "/g").c_str(), (t.Root() + "/f").c_str()), 0);
    struct statx sx {};
    errno = 0;
    EXPECT_FALSE(host::StatListed(dir, {d.st_dev, d.st_ino}, "f", f.st_ino, STATX_SIZE, sx));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(host::UnlinkListed(dir, "f", f.st_ino), ENOENT);
    EXPECT_EQ(access((t.Root() + "/f").c_str(), F_OK), 0);
    ASSERT_EQ(lstat((t.Root() + "/f").c_str(), &f), 0);
    EXPECT_EQ(host::UnlinkListed(dir, "f", f.st_ino), 0);
    EXPECT_NE(access((t.Root() + "/f").c_str(), F_OK), 0);
    close(dir);
}

} // namespace

namespace {

// What a walk saw, sorted: "visit PATH" (with "(wrong id)" where its identity is not what lstat
// gives for the path), "file PATH", "skip PATH errno"; and whether every entry came without a
// type from the listing.
struct Seen {
    std::vector<std::string> lines;
    bool allUntyped = true;
};

Seen WalkAll(const std::string& root) {
    Seen seen;
    TreeWalk w;
    if (w.Open(root) != 0)
        return seen;
    std::vector<std::string> at; // the path of the directory at each depth
    for (TreeWalk::Step s; (s = w.Next()) != TreeWalk::End;) {
        const size_t d = w.depth();
        if (s == TreeWalk::Skip) {
            const std::string path = (d == 0 ? "" : at[d] + "/") + w.name();
            seen.lines.push_back("skip " + path + " " + std::to_string(w.error()));
            continue;
        }
        at.resize(d + 1);
        at[d] = d == 0 ? "" : (d == 1 ? "" : at[d - 1] + "/") + w.name();
        struct stat st {};
        const std::string host = root + (d == 0 ? "" : "/" + at[d]);
        const bool rightId = lstat(host.c_str(), &st) == 0 &&
                             w.id() == host::NodeId{st.st_dev, st.st_ino} &&
                             w.id() == w.chain().id();
        seen.lines.push_back("visit " + at[d] + (rightId ? "" : " (wrong id)"));
        for (host::Listed e; w.NextEntry(e);) {
            seen.allUntyped = seen.allUntyped && e.type == DT_UNKNOWN;
            const std::string path = (d == 0 ? "" : at[d] + "/") + e.name;
            if (w.IsDirectory(e))
                w.EnterLater(e);
            else
                seen.lines.push_back("file " + path);
        }
    }
    std::sort(seen.lines.begin(), seen.lines.end());
    return seen;
}

// The listed "a" is moved away and another directory takes its name just before it is entered.
void ReplaceA(int dirFd, const char* name) {
    if (std::string(name) == "a" && renameat(dirFd, "a", dirFd, "moved") == 0)
        (void)mkdirat(dirFd, "a", 0755);
}

// One tree under `fsRoot`, walked both ways into a directory (the short way of "." and openat2
// where the file system allows it, and openat with statx): the same entries, the right
// identities, no link followed, no mount entered, a replaced directory refused. 0, or the
// number of the first check that failed (stderr says what was seen).
int WalkBothWays(const std::string& fsRoot, bool shortWayExpected, bool untyped) {
    const std::string t = fsRoot + "/t";
    for (const char* d : {"", "/a", "/a/b", "/bound", "/mnt"})
        if (mkdir((t + d).c_str(), 0755) != 0)
            return 1;
    for (const char* f : {"/f0", "/a/f1", "/a/b/f2"})
        if (int fd = open((t + f).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644); fd >= 0)
            close(fd);
        else
            return 2;
    if (symlink("a", (t + "/link").c_str()) != 0 ||
        mount((t + "/a").c_str(), (t + "/bound").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount("none", (t + "/mnt").c_str(), "tmpfs", 0, nullptr) != 0)
        return 3;
    const std::vector<std::string> whole = {"file a/b/f2", "file a/f1", "file f0",  "file link",
                                            "visit ",      "visit a",   "visit a/b"};
    const std::vector<std::string> replaced = {"file f0", "file link", "skip a 2", "visit "};
    int check = 10;
    for (bool shortWay : {true, false}) {
        host::SetDotIdentityForTest(shortWay);
        DirChain probe;
        if (probe.OpenRoot(t) != 0 || probe.knowsByDot() != (shortWay && shortWayExpected))
            return check;
        for (bool replace : {false, true}) {
            ++check;
            host::SetEnterHookForTest(replace ? ReplaceA : nullptr);
            const Seen seen = WalkAll(t);
            host::SetEnterHookForTest(nullptr);
            // The tree as it was, for the next way.
            if (replace && (rmdir((t + "/a").c_str()) != 0 ||
                            rename((t + "/moved").c_str(), (t + "/a").c_str()) != 0))
                return 99;
            if (seen.lines != (replace ? replaced : whole) || seen.allUntyped != untyped) {
                for (const std::string& l : seen.lines)
                    fprintf(stderr, "  %s\n", l.c_str());
                fprintf(stderr, "  untyped: %d\n", seen.allUntyped);
                host::SetDotIdentityForTest(true);
                return check;
            }
        }
    }
    host::SetDotIdentityForTest(true);
    return 0;
}

// The walk on the file systems it meets, each in a mount namespace of its own: the temporary
// folder's, a tmpfs, and an ext4 whose listings give no types (made without its file type
// feature, on a loop device: needs the machine's root rights, else that case is skipped).
TEST(TreeWalk, BothWaysIntoDirectoriesOnEachFileSystem) {
    struct Case {
        const char* name;
        bool shortWay; // the file system lets "." tell a directory
        bool untyped;  // the listing gives no types
    };
    for (const Case c : {Case{"tmpfs", true, false}, Case{"ext4 without types", true, true},
                         Case{"temporary folder", false, false}}) {
        SCOPED_TRACE(c.name);
        TempTree tmp;
        const std::string fsRoot = tmp / "fs", image = tmp / "disk.img";
        ASSERT_EQ(mkdir(fsRoot.c_str(), 0755), 0);
        const std::string kind = c.name;
        if (kind == "ext4 without types") {
            if (int fd = open(image.c_str(), O_WRONLY | O_CREAT, 0644);
                fd < 0 || ftruncate(fd, 8 << 20) != 0 || close(fd) != 0)
                FAIL() << "no image";
            if (RunProgram({"mke2fs", "-q", "-F", "-t", "ext4", "-O", "^filetype", image}) != 0) {
                std::printf("[  SKIPPED ] %s: mke2fs did not run\n", c.name);
                continue;
            }
        }
        bool shortWay = c.shortWay;
        if (kind == "temporary folder") {
            // Whatever it is here: the short way exactly where the walker finds it allowed.
            DirChain probe;
            ASSERT_EQ(probe.OpenRoot(fsRoot), 0);
            shortWay = probe.knowsByDot();
        }
        const int rc = InMountNamespace(
            [&] {
                if (kind == "tmpfs" && mount("none", fsRoot.c_str(), "tmpfs", 0, nullptr) != 0)
                    return 77;
                if (kind == "ext4 without types" &&
                    RunProgram({"mount", "-o", "loop", image, fsRoot}) != 0)
                    return 77;
                return WalkBothWays(fsRoot, shortWay, c.untyped);
            },
            kind == "ext4 without types");
        if (rc == 77 || rc == -1) {
            std::printf("[  SKIPPED ] %s: cannot mount it here\n", c.name);
            continue;
        }
        EXPECT_EQ(rc, 0);
    }
}

} // namespace
