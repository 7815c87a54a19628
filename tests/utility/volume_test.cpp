// SPDX-License-Identifier: MIT
// DosSetFSInfo: the label call is made only on the root of a whole file system, and fast
// format's label on real file systems with and without that call.
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/drives.h"
#include "platform/fsinfo.h"
#include "platform/volume.h"
#include "processes.h"
#include "tree.h"
#include "utility/fastformat_engine.h"

namespace {

struct LabelCase {
    uint32_t drive;
    uint32_t level;
    const char* label;
    uint32_t size; // 0 = sizeof(VOLUMELABEL)
    APIRET rc;
};

class LabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelTest, Refused) {
    TempTree tmp;
    ScopedEnv drives("KORVANE_DRIVES", "A=" + tmp.Root() + ";B=" + tmp.Root() + "/gone;C=/");
    ReloadDriveMap();
    // Longer than VOLUMELABEL holds, to check the length byte's own limit.
    unsigned char buffer[32] = {};
    size_t n = std::strlen(GetParam().label);
    buffer[0] = static_cast<unsigned char>(n);
    std::memcpy(buffer + 1, GetParam().label, n);
    uint32_t size = GetParam().size ? GetParam().size : sizeof(VOLUMELABEL);
    EXPECT_EQ(DosSetFSInfo(GetParam().drive, GetParam().level, buffer, size), GetParam().rc);
    ReloadDriveMap();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelTest,
    ::testing::Values(LabelCase{1, FSIL_ALLOC, "LABEL", 0, ERROR_INVALID_LEVEL},
                      LabelCase{1, FSIL_VOLSER, "TWELVECHARSX", 14, ERROR_LABEL_TOO_LONG},
                      LabelCase{1, FSIL_VOLSER, "LABEL", 4, ERROR_INVALID_PARAMETER},
                      LabelCase{4, FSIL_VOLSER, "LABEL", 0, ERROR_INVALID_DRIVE},
                      LabelCase{27, FSIL_VOLSER, "LABEL", 0, ERROR_INVALID_DRIVE},
                      LabelCase{2, FSIL_VOLSER, "LABEL", 0, ERROR_NOT_READY},
                      // A directory inside the root file system: never that file system's label.
                      LabelCase{1, FSIL_VOLSER, "LABEL", 0, ERROR_NOT_SUPPORTED}));

struct FileSystemCase {
    std::vector<std::string> mkfs; // the image path is appended
    APIRET labelRc;
};

class LabelFileSystemTest : public ::testing::TestWithParam<FileSystemCase> {};

// A real file system on a loop device, mounted in a namespace of the test's own: needs the
// machine's root rights, else skipped.
TEST_P(LabelFileSystemTest, FastFormatWritesTheLabelWhereTheFileSystemHasTheCall) {
    TempTree tmp;
    std::string image = tmp / "disk.img", mnt = tmp / "mnt";
    MakeDatedDir(mnt);
    MakeFile(image, 8 << 20);
    std::vector<std::string> mkfs = GetParam().mkfs;
    mkfs.push_back(image);
    if (RunProgram(mkfs) != 0)
        GTEST_SKIP() << mkfs[0] << " did not run";
    const APIRET want = GetParam().labelRc;
    int rc = InMountNamespace(
        [&] {
            if (RunProgram({"mount", "-o", "loop", image, mnt}) != 0)
                return 50;
            WriteText(mnt + "/a.txt", "x");
            setenv("KORVANE_DRIVES", ("A=" + mnt).c_str(), 1);
            ReloadDriveMap();
            std::vector<APIRET> errors;
            FastFormatReport report;
            report.Error = [&](APIRET e, const char*) { errors.push_back(e); };
            if (FastFormat('A', "KVNLABEL", report) != NO_ERROR)
                return 1;
            if (want == NO_ERROR ? !errors.empty() : errors != std::vector<APIRET>{want})
                return 2;
            if (Exists(mnt + "/a.txt"))
                return 3;
            if (want == NO_ERROR) {
                char label[FSLABEL_MAX] = {};
                int fd = open(mnt.c_str(), O_RDONLY | O_DIRECTORY);
                if (fd < 0 || ioctl(fd, FS_IOC_GETFSLABEL, label) != 0 ||
                    std::string(label) != "KVNLABEL")
                    return 4;
                close(fd);
            }
            return 0;
        },
        true);
    if (rc < 0 || rc == 50)
        GTEST_SKIP() << "the file system cannot be loop-mounted here";
    EXPECT_EQ(rc, 0);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, LabelFileSystemTest,
                         ::testing::Values(FileSystemCase{{"mkfs.ext4", "-q", "-F"}, NO_ERROR},
                                           // Linux offers no label call for FAT.
                                           FileSystemCase{{"mkfs.vfat"}, ERROR_NOT_SUPPORTED}));

} // namespace
