// SPDX-License-Identifier: MIT
// Fast format on a drive A: mapped to a temporary directory: what goes, what stays, what is
// never touched, and the status texts of each run.
#include <cstring>
#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/drives.h"
#include "platform/fsinfo.h"
#include "platform/volume.h"
#include "processes.h"
#include "tree.h"
#include "utility/fastformat_engine.h"

namespace {

// Collects what one run reports. Status texts and errors go into separate vectors, each in
// callback order, so the order of a status relative to an error is not recorded.
struct FormatRun {
    std::vector<std::string> statuses;
    std::vector<std::pair<APIRET, std::string>> errors;
    APIRET rc = 0;
};

// Runs the engine once with recording callbacks. They capture run by reference and so are good
// only during the FastFormat call. Each text is copied into a std::string, so the vectors do not
// depend on the engine's pointers.
FormatRun Format(char drive, const char* label) {
    FormatRun run;
    FastFormatReport report;
    report.Status = [&](const char* t) { run.statuses.push_back(t); };
    report.Error = [&](APIRET rc, const char* t) { run.errors.emplace_back(rc, t); };
    run.rc = FastFormat(drive, label, report);
    return run;
}

// Tests compare the whole vector, so an extra, missing or reordered status fails as well as a
// wrong text.
const std::vector<std::string> Completed = {"Reading volume...", "Fast Formatting...",
                                            "Completed successfully."};
const std::vector<std::string> Failed = {"Reading volume...", "Drive error."};

// Dot names count, only "." and ".." are left out. A directory that cannot be opened gives an
// empty set, just like an empty one. A set makes the order of readdir irrelevant.
std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

class FastFormatTest : public ::testing::Test {
  protected:
    // Declaration order matters: floppy and outside are built from tmp, and drives from both.
    // Destruction runs in reverse, so KORVANE_DRIVES is restored while the tree object still
    // exists.
    TempTree tmp;
    std::string floppy = tmp / "floppy";
    std::string outside = tmp / "outside";
    ScopedEnv drives{"KORVANE_DRIVES", "A=" + floppy + ";C=/;D=" + outside};

    void SetUp() override {
        MakeDatedDir(floppy);
        MakeDatedDir(outside);
        ReloadDriveMap();
    }
    void TearDown() override { ReloadDriveMap(); }

    // A diskette with one of everything.
    void Fill() {
        const std::string f = floppy;
        WriteFile(f + "/plain.txt", "x");
        WriteFile(f + "/readonly.txt", "x");
        chmod((f + "/readonly.txt").c_str(), 0444);
        WriteFile(f + "/hidden.sys", "x");
        SetDosAttrib(f + "/hidden.sys", "0x2");
        WriteFile(f + "/system.dat", "x");
        SetDosAttrib(f + "/system.dat", "0x7");
        WriteFile(f + "/.profile", "x");
        MakeDatedDir(f + "/.dotdir");
        WriteFile(f + "/.dotdir/inner.txt", "x");
        MakeDatedDir(f + "/sub");
        WriteFile(f + "/sub/a.txt", "x");
        MakeDatedDir(f + "/sub/deeper");
        WriteFile(f + "/sub/deeper/b.txt", "x");
        SetDosAttrib(f + "/sub/deeper/b.txt", "0x1");
        MakeDatedDir(f + "/rodir");
        WriteFile(f + "/rodir/c.txt", "x");
        chmod((f + "/rodir").c_str(), 0555);
        MakeDatedDir(f + "/hiddendir");
        SetDosAttrib(f + "/hiddendir", "0x12");
        WriteFile(f + "/hiddendir/kept.txt", "x");
        MakeDatedDir(f + "/systemdir");
        SetDosAttrib(f + "/systemdir", "0x4");
        WriteFile(f + "/systemdir/kept.txt", "x");
        // Links out of the drive: removed as links, never followed.
        WriteFile(outside + "/target.txt", "precious");
        MakeDatedDir(outside + "/tree");
        WriteFile(outside + "/tree/deep.txt", "precious");
        ASSERT_EQ(symlink((outside + "/target.txt").c_str(), (f + "/filelink").c_str()), 0);
        ASSERT_EQ(symlink((outside + "/tree").c_str(), (f + "/dirlink").c_str()), 0);
        ASSERT_EQ(symlink((outside + "/tree").c_str(), (f + "/sub/dirlink").c_str()), 0);
        ASSERT_EQ(symlink("/nonexistent/dangling", (f + "/dangling").c_str()), 0);
    }
};

// Fill runs once, before the loop. The second pass meets only the four survivors of the first and
// must still complete with the same statuses and no error.
TEST_F(FastFormatTest, ErasesWhatItReachesTwiceInARow) {
    Fill();
    for (int pass = 0; pass < 2; ++pass) {
        FormatRun run = Format('A', "");
        EXPECT_EQ(run.rc, NO_ERROR) << pass;
        EXPECT_EQ(run.statuses, Completed) << pass;
        EXPECT_TRUE(run.errors.empty());
        EXPECT_EQ(Names(floppy),
                  (std::set<std::string>{".profile", ".dotdir", "hiddendir", "systemdir"}))
            << pass;
    }
    EXPECT_EQ(Names(floppy + "/.dotdir"), std::set<std::string>{"inner.txt"});
    EXPECT_EQ(Names(floppy + "/hiddendir"), std::set<std::string>{"kept.txt"});
    EXPECT_EQ(Names(floppy + "/systemdir"), std::set<std::string>{"kept.txt"});
    // The contents are compared, not just the names: a target that was emptied through its link
    // would still exist.
    EXPECT_EQ(ReadLines(outside + "/target.txt"), std::vector<std::string>{"precious"});
    EXPECT_EQ(ReadLines(outside + "/tree/deep.txt"), std::vector<std::string>{"precious"});
}

TEST_F(FastFormatTest, HiddenSubdirectoryDeepDownKeepsItsParents) {
    // sub/deeper holds a hidden directory: it stays, so do the directories above it.
    MakeDatedDir(floppy + "/sub");
    MakeDatedDir(floppy + "/sub/deeper");
    MakeDatedDir(floppy + "/sub/deeper/hidden");
    SetDosAttrib(floppy + "/sub/deeper/hidden", "0x2");
    WriteFile(floppy + "/sub/deeper/hidden/x", "x");
    WriteFile(floppy + "/sub/deeper/gone.txt", "x");
    FormatRun run = Format('a', "");
    EXPECT_EQ(run.statuses, Completed);
    EXPECT_EQ(Names(floppy), std::set<std::string>{"sub"});
    EXPECT_EQ(Names(floppy + "/sub"), std::set<std::string>{"deeper"});
    EXPECT_EQ(Names(floppy + "/sub/deeper"), std::set<std::string>{"hidden"});
    EXPECT_EQ(Names(floppy + "/sub/deeper/hidden"), std::set<std::string>{"x"});
}

// One drive map and the answer expected for it. The statuses show how far the run came: with
// "Reading volume..." the letter was accepted, without it the letter itself was refused.
struct RefusedDrive {
    const char* drives; // KORVANE_DRIVES; "@" = the temporary directory
    char letter;
    APIRET rc;
    std::vector<std::string> statuses;
};

class RefusedDriveTest : public ::testing::TestWithParam<RefusedDrive> {};

TEST_P(RefusedDriveTest, NothingIsErased) {
    TempTree tmp;
    WriteFile(tmp / "keep.txt", "x");
    std::string map = GetParam().drives;
    // Each turn searches from the front and replaces one '@', so "A=@;B=@;C=@;D=@" takes four
    // turns. The loop ends only if the root's path itself holds no '@'.
    for (size_t at; (at = map.find('@')) != std::string::npos;)
        map.replace(at, 1, tmp.Root());
    ScopedEnv drives("KORVANE_DRIVES", map);
    ReloadDriveMap();
    FormatRun run = Format(GetParam().letter, "LABEL");
    EXPECT_EQ(run.rc, GetParam().rc);
    EXPECT_EQ(run.statuses, GetParam().statuses);
    EXPECT_TRUE(run.errors.empty());
    EXPECT_TRUE(Exists(tmp / "keep.txt"));
    ReloadDriveMap();
}

// In each case keep.txt lies in a mapped directory. C: and d: are mapped and present, yet refused
// before any reading; the lower-case d shows that case makes no difference.
INSTANTIATE_TEST_SUITE_P(
    Drives, RefusedDriveTest,
    ::testing::Values(
        // No A: at all.
        RefusedDrive{"C=/;D=@", 'A', ERROR_INVALID_DRIVE, Failed},
        // A: mapped, but its directory is gone (no diskette).
        RefusedDrive{"A=@/nodisk;C=@", 'A', ERROR_NOT_READY, Failed},
        RefusedDrive{"A=@;B=@;C=@;D=@", 'C', ERROR_INVALID_DRIVE, {"Drive error."}},
        RefusedDrive{"A=@;B=@;C=@;D=@", 'd', ERROR_INVALID_DRIVE, {"Drive error."}}));

TEST_F(FastFormatTest, LabelGoesToTheFileSystemsLabelCall) {
    WriteFile(floppy + "/a.txt", "x");
    // A directory is not a whole file system: its label cannot be set, which the dialog shows
    // in an error box before the run completes. The 13-character label is cut to 11 first
    // (else the answer would be "label too long").
    FormatRun run = Format('A', "ABCDEFGHIJKLM");
    // The failed label reaches the caller only through the Error callback; the run itself still
    // returns NO_ERROR, and the files are erased all the same.
    EXPECT_EQ(run.rc, NO_ERROR);
    EXPECT_EQ(run.statuses,
              (std::vector<std::string>{"Reading volume...", "Fast Formatting...", "Writing label.",
                                        "Completed successfully."}));
    ASSERT_EQ(run.errors.size(), 1u);
    EXPECT_EQ(run.errors[0].first, ERROR_NOT_SUPPORTED);
    EXPECT_EQ(run.errors[0].second, "Writing label.");
    EXPECT_FALSE(Exists(floppy + "/a.txt"));
}

TEST_F(FastFormatTest, NeverCrossesIntoAnotherMount) {
    MakeDatedDir(floppy + "/mnt");
    MakeDatedDir(floppy + "/bound");
    WriteFile(floppy + "/top.txt", "x");
    WriteFile(outside + "/bound.txt", "precious");
    int rc = InMountNamespace([&] {
        if (mount("tmpfs", (floppy + "/mnt").c_str(), "tmpfs", 0, "size=64k") != 0 ||
            mount(outside.c_str(), (floppy + "/bound").c_str(), nullptr, MS_BIND, nullptr) != 0)
            return 10;
        WriteText(floppy + "/mnt/other.txt", "precious");
        FormatRun run = Format('A', "");
        if (run.statuses != Completed)
            return 11;
        if (Exists(floppy + "/top.txt"))
            return 12;
        if (!Exists(floppy + "/mnt/other.txt"))
            return 13;
        if (!Exists(floppy + "/bound/bound.txt"))
            return 14;
        // A tmpfs root is a whole file system, but tmpfs has no label call.
        VOLUMELABEL label;
        label.cch = 3;
        std::memcpy(label.szVolLabel, "NEW", 4);
        setenv("KORVANE_DRIVES", ("A=" + floppy + "/mnt").c_str(), 1);
        ReloadDriveMap();
        if (DosSetFSInfo(1, FSIL_VOLSER, &label, sizeof label) != ERROR_NOT_SUPPORTED)
            return 16;
        return 0;
    });
    if (rc < 0)
        GTEST_SKIP() << "no mount namespace on this machine";
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(Exists(outside + "/bound.txt"));
}

} // namespace
