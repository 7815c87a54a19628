// SPDX-License-Identifier: MIT
#include "platform/configsys.h"

#include <gtest/gtest.h>

#include <string>

#include "../scoped_env.h"
#include "platform/drives.h"
#include "temptree.h"

namespace {

// Drives C: and D: on directories of the test's own; "/" is on no drive, so C: boots.
class ConfigSys : public ::testing::Test {
  protected:
    // The directories have to exist and the variable has to be set before the drive map is read.
    // d/swap is the directory that a swap file on D: is placed in below.
    void SetUp() override {
        dir_.Dir("c");
        dir_.Dir("d/swap");
        map_ = "C=" + dir_.Root() + "/c;D=" + dir_.Root() + "/d";
        env_ = std::make_unique<ScopedEnv>("KORVANE_DRIVES", map_.c_str());
        ReloadDriveMap();
    }
    void TearDown() override {
        // Given back first, so that the map is read from the environment as it was before the
        // test.
        env_.reset();
        ReloadDriveMap();
    }
    // One area of 4096 MB with 100 MB in use. 4096 * 1024 = 4194304 kB is the last figure of the
    // SWAPPATH lines expected below; the part in use does not show there.
    SwapFigures Swap(const std::string& path, bool isFile) const {
        SwapFigures s;
        SwapArea a;
        a.hostPath = path;
        a.isFile = isFile;
        a.sizeBytes = 4096ull << 20;
        a.usedBytes = 100ull << 20;
        s.areas.push_back(a);
        s.totalBytes = a.sizeBytes;
        s.usedBytes = a.usedBytes;
        return s;
    }
    TempTree dir_;
    std::string map_;
    std::unique_ptr<ScopedEnv> env_;
};

} // namespace

// The text comes back as it is in the file, with nothing of the running system added.
TEST_F(ConfigSys, TheBootDrivesOwnFileWins) {
    dir_.File("c/CONFIG.SYS", "SWAPPATH=D:\\SWAP 4096 8192\nDEVICE=C:\\OS2\\THESEUS2.SYS\n");
    std::string text;
    EXPECT_EQ(QueryConfigSysText(text), NO_ERROR);
    EXPECT_EQ(text, "SWAPPATH=D:\\SWAP 4096 8192\nDEVICE=C:\\OS2\\THESEUS2.SYS\n");
}

TEST_F(ConfigSys, ComposedWithoutOne) {
    std::string text;
    EXPECT_EQ(QueryConfigSysText(text), NO_ERROR);
    EXPECT_EQ(text, ComposeConfigSys());
}

// A swap file on a mapped drive names its own directory; a partition or a file on no drive falls
// back to C:\. The directory keeps its case in the SWAPPATH line but is in capitals in the swap
// file's path. The driver line takes the directory of the module, or none when that is on no
// drive.
TEST_F(ConfigSys, ComposedLines) {
    const std::string d = dir_.Root() + "/d";
    const struct {
        const char* what;
        SwapFigures swap;
        std::string theseus;
        std::string text;
        std::string swapFile;
    } cases[] = {
        {"no swap, no Theseus", SwapFigures{}, "", "REM CONFIG.SYS of the running system\n", ""},
        {"swap file in a directory of D:", Swap(d + "/swap/swapfile", true), "",
         "REM CONFIG.SYS of the running system\nSWAPPATH=D:\\swap\\ 2048 4194304\n",
         "D:\\SWAP\\SWAPPER.DAT"},
        {"swap partition: the boot drive's root", Swap("/dev/sda3", false), "",
         "REM CONFIG.SYS of the running system\nSWAPPATH=C:\\ 2048 4194304\n", "C:\\SWAPPER.DAT"},
        {"swap file on no drive", Swap("/swapfile", true), "",
         "REM CONFIG.SYS of the running system\nSWAPPATH=C:\\ 2048 4194304\n", "C:\\SWAPPER.DAT"},
        {"Theseus installed on a drive", SwapFigures{}, d + "/lib/libtheseus0.so",
         "REM CONFIG.SYS of the running system\nDEVICE=D:\\LIB\\THESEUS2.SYS\n", ""},
        {"Theseus installed elsewhere", SwapFigures{}, "/opt/t/libtheseus0.so",
         "REM CONFIG.SYS of the running system\nDEVICE=THESEUS2.SYS\n", ""},
    };
    // Only the directory is made: the driver line follows from the path given, without the module
    // being there.
    dir_.Dir("d/lib");
    for (const auto& c : cases) {
        EXPECT_EQ(ComposeConfigSysFrom(c.swap, c.theseus), c.text) << c.what;
        EXPECT_EQ(SwapFilePathFor(c.swap), c.swapFile) << c.what;
    }
}

// This one runs against the machine's real swap, so it can compare relations and not fixed
// numbers.
TEST_F(ConfigSys, SwapFileAnswersWithTheSwapInUse) {
    SwapFigures live;
    ASSERT_EQ(QuerySwapFigures(live), NO_ERROR);
    std::string path = ComposedSwapFilePath();
    FileStatus st;
    if (live.areas.empty()) {
        EXPECT_EQ(path, "");
        // Without swap the usual name is no swap file either. The skip comes after the checks, so
        // they still count.
        EXPECT_NE(QuerySwapFileInfo("C:\\SWAPPER.DAT", FIL_STANDARD, st), NO_ERROR);
        GTEST_SKIP() << "the system has no swap space";
    }
    ASSERT_EQ(QuerySwapFileInfo(path, FIL_STANDARD, st), NO_ERROR);
    // The allocated size is the whole swap space, while the file size may be smaller.
    EXPECT_EQ(st.cbFileAlloc, live.totalBytes);
    EXPECT_LE(st.cbFile, live.totalBytes);
    EXPECT_EQ(st.attrFile, FILE_HIDDEN | FILE_SYSTEM);
}

// The name SWAPPER.DAT alone does not make the swap file: in another directory it is read from the
// disk, with its real 5000 bytes. A missing directory gives the path error, not the file error.
TEST_F(ConfigSys, OtherPathsAreOrdinaryFiles) {
    dir_.File("c/OS2/SYSTEM/SWAPPER.DAT", std::string(5000, 'x'));
    FileStatus st;
    ASSERT_EQ(QuerySwapFileInfo("C:\\OS2\\SYSTEM\\SWAPPER.DAT", FIL_STANDARD, st), NO_ERROR);
    EXPECT_EQ(st.cbFile, 5000u);
    EXPECT_EQ(QuerySwapFileInfo("C:\\NOPE\\SWAPPER.DAT", FIL_STANDARD, st), ERROR_PATH_NOT_FOUND);
}
