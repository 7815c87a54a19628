// SPDX-License-Identifier: MIT
// The private runtime folder: made 0700, refused when it is a link, not a folder, another
// user's or writable by others; the runtime folder itself checked the same way.
#include "platform/linux/runtimedir.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../scoped_env.h"
#include "temptree.h"

namespace {

// The folder a descriptor is open on is the one at path.
bool SameFolder(int fd, const std::string& path) {
    struct stat a {
    }, b{};
    return fstat(fd, &a) == 0 && stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

struct FolderCase {
    const char* what;
    void (*plant)(const TempTree& tree); // what stands at "private" before the call
    int error;                           // 0: opened
    bool needsRoot = false;              // planting another user's folder takes chown
};

const FolderCase kFolderCases[] = {
    {"missing: made 0700", [](const TempTree&) {}, 0},
    {"kept: our own 0700", [](const TempTree& t) { t.Dir("private", 0700); }, 0},
    {"readable by others, writable by us alone", [](const TempTree& t) { t.Dir("private", 0755); },
     0},
    {"writable by the group", [](const TempTree& t) { t.Dir("private", 0770); }, EACCES},
    {"writable by everyone, sticky", [](const TempTree& t) { t.Dir("private", 01777); }, EACCES},
    {"a link to a folder of ours",
     [](const TempTree& t) {
         t.Dir("elsewhere", 0700);
         t.Link(t / "elsewhere", "private");
     },
     ELOOP},
    {"a dangling link", [](const TempTree& t) { t.Link(t / "nowhere", "private"); }, ELOOP},
    {"a file", [](const TempTree& t) { t.File("private", "x", 0600); }, ENOTDIR},
    {"another user's",
     [](const TempTree& t) {
         t.Dir("private", 0700);
         ASSERT_EQ(chown((t / "private").c_str(), 65534, 65534), 0);
     },
     EPERM, true},
};

TEST(PrivateFolder, MadeOrTakenOnlyWhenOurOwn) {
    for (const FolderCase& c : kFolderCases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && geteuid() != 0)
            continue; // only root can give a folder away
        TempTree tree("runtimedir");
        c.plant(tree);
        int parent = open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(parent, 0);
        errno = 0;
        int fd = host::OpenPrivateFolderAt(parent, "private");
        const int err = errno;
        close(parent);
        if (c.error == 0) {
            ASSERT_GE(fd, 0) << strerror(err);
            EXPECT_TRUE(SameFolder(fd, tree / "private"));
            close(fd);
        } else {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(err, c.error) << strerror(err);
        }
    }
    TempTree tree("runtimedir");
    int parent = open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const mode_t mask = umask(0);
    int fd = host::OpenPrivateFolderAt(parent, "fresh");
    umask(mask);
    close(parent);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(ModeOf(tree / "fresh"), 0700u) << "made private whatever the umask";
}

struct RuntimeCase {
    const char* what;
    void (*plant)(const TempTree& tree); // makes "run", the runtime folder
    const char* inRuntime;
    int error;
    const char* opened; // relative to the tree, when opened
};

const RuntimeCase kRuntimeCases[] = {
    {"the program's folder made in it", [](const TempTree& t) { t.Dir("run", 0700); },
     "korvane-switch", 0, "run/korvane-switch"},
    {"the runtime folder itself", [](const TempTree& t) { t.Dir("run", 0700); }, "", 0, "run"},
    {"the runtime folder is never made", [](const TempTree&) {}, "", ENOENT, nullptr},
    {"nor its parent", [](const TempTree&) {}, "korvane-switch", ENOENT, nullptr},
    {"the runtime folder a link",
     [](const TempTree& t) {
         t.Dir("real", 0700);
         t.Link(t / "real", "run");
     },
     "korvane-switch", ELOOP, nullptr},
    {"the runtime folder writable by everyone", [](const TempTree& t) { t.Dir("run", 0777); }, "",
     EACCES, nullptr},
    {"a link planted as the program's folder",
     [](const TempTree& t) {
         t.Dir("run", 0700);
         t.Dir("real", 0700);
         t.Link(t / "real", "run/korvane-switch");
     },
     "korvane-switch", ELOOP, nullptr},
};

TEST(PrivateFolder, RuntimeFolderFromTheEnvironment) {
    for (const RuntimeCase& c : kRuntimeCases) {
        SCOPED_TRACE(c.what);
        TempTree tree("runtimedir");
        c.plant(tree);
        ScopedEnv runtime("XDG_RUNTIME_DIR", (tree / "run").c_str());
        errno = 0;
        int fd = host::OpenRuntimeFolder(c.inRuntime, "unused");
        const int err = errno;
        if (c.opened) {
            ASSERT_GE(fd, 0) << strerror(err);
            EXPECT_TRUE(SameFolder(fd, tree / c.opened));
            close(fd);
        } else {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(err, c.error) << strerror(err);
        }
    }
}

TEST(PrivateFolder, WithoutARuntimeFolderOneOfOurOwnInTmp) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    const std::string name = "korvane-runtimedir-test-" + std::to_string(getpid());
    const std::string path = "/tmp/" + name + "-" + std::to_string(getuid());
    int fd = host::OpenRuntimeFolder("korvane-switch", name);
    ASSERT_GE(fd, 0) << strerror(errno);
    EXPECT_TRUE(SameFolder(fd, path));
    EXPECT_EQ(ModeOf(path), 0700u);
    close(fd);
    rmdir(path.c_str());
}

} // namespace
