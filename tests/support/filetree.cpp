// SPDX-License-Identifier: MIT
#include "filetree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

void MakeDir(const std::string& path, mode_t mode) {
    ASSERT_EQ(mkdir(path.c_str(), mode), 0) << path;
    chmod(path.c_str(), mode);
}

void SetTimes(const std::string& path, time_t mtime, time_t atime) {
    timespec ts[2] = {{atime, 0}, {mtime, 0}};
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW), 0) << path;
}
