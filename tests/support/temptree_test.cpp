// SPDX-License-Identifier: MIT
// The temporary tree removes all of itself and nothing outside it, whatever a test left in it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "temptree.h"

namespace {

// lstat looks at the name itself, so a link whose target is gone still counts as existing.
bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

TEST(TempTree, RemovalTakesLinksAsLinksAndOpensLockedFolders) {
    TempTree outside("outside");
    outside.File("keep/precious", "bytes");
    std::string root;
    {
        // Lives in a block of its own so that its destructor has run before the checks below.
        TempTree t;
        root = t.Root();
        t.File("a/b/c.txt", "text");
        t.Link(outside.Path("keep"), "a/to-folder");
        t.Link(outside.Path("keep/precious"), "to-file");
        // Seen from a/b this climbs to a, to the root and then to the folder above the tree, so
        // following it would lead removal outside.
        t.Link("../../..", "a/b/up");
        t.Dir("locked/inner");
        t.File("locked/inner/f");
        // Comes last because an unprivileged user cannot create anything inside a folder of mode
        // 0.
        t.Dir("locked", 0);
        EXPECT_EQ(t / "a/b/c.txt", root + "/a/b/c.txt");
    }
    EXPECT_FALSE(Exists(root));
    EXPECT_TRUE(Exists(outside.Path("keep/precious")));
    struct stat st {};
    ASSERT_EQ(stat(outside.Path("keep").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u); // the link's target kept its mode
}

TEST(TempTree, FilesAreNeverWrittenThroughALink) {
    TempTree outside("outside");
    outside.File("victim", "precious");
    TempTree t;
    t.Link(outside.Path("victim"), "planted");
    // The link itself makes open fail, so neither helper gets as far as truncating or writing.
    EXPECT_THROW(t.File("planted", "overwritten"), std::runtime_error);
    EXPECT_THROW(t.Sparse("planted", 10), std::runtime_error);
    struct stat st {};
    ASSERT_EQ(stat(outside.Path("victim").c_str(), &st), 0);
    // "precious" has 8 bytes. A write through the link would leave 11, and Sparse would leave 10.
    EXPECT_EQ(st.st_size, 8);
}

TEST(TempTree, ClearAndRemoveKeepWhatTheyAreNotAskedFor) {
    TempTree t;
    t.File("a/x");
    t.File("b/y");
    // A leading dot alone must not save a name: Clear passes over just "." and "..".
    t.File(".hidden");
    t.Remove("a");
    EXPECT_FALSE(Exists(t / "a"));
    EXPECT_TRUE(Exists(t / "b/y"));
    t.Remove("not-there"); // nothing to do, no error
    t.Clear();
    EXPECT_TRUE(Exists(t.Root()));
    EXPECT_FALSE(Exists(t / "b"));
    EXPECT_FALSE(Exists(t / ".hidden"));
}

} // namespace
