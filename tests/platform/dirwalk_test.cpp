// SPDX-License-Identifier: MIT
// The walker: bounded descriptors on deep trees, the way back by inode, replaced entries.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core_support.h"
#include "platform/linux/dirwalk.h"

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
