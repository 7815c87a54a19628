// SPDX-License-Identifier: MIT
#include "tree.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// Fills test trees with files and directories whose dates are fixed, so that tool output can be
// compared literally. The makers create the entry first and stamp it last through SetTimes,
// because creating and writing set the current time.
time_t Utc(int year, int month, int day, int hour, int minute) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return timegm(&t);
}

void MakeDatedDir(const std::string& path, time_t mtime) {
    MakeDir(path);
    SetTimes(path, mtime, mtime);
}

void MakeFile(const std::string& path, uint64_t size, time_t mtime) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
    close(fd);
    SetTimes(path, mtime, mtime);
}

void WriteFile(const std::string& path, const std::string& content, time_t mtime) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    // File systems may put off allocating blocks; fsync settles the allocation before anything
    // reads the block count.
    fsync(fd);
    close(fd);
    SetTimes(path, mtime, mtime);
}

void SetDosAttrib(const std::string& path, const char* text) {
    EXPECT_EQ(setxattr(path.c_str(), "user.DOSATTRIB", text, std::strlen(text), 0), 0) << path;
}

bool Exists(const std::string& path) {
    struct stat st;
    // With lstat a link counts as existing even when its target does not.
    return lstat(path.c_str(), &st) == 0;
}

std::string MakeDeepFile(const std::string& root, const std::string& part, int depth,
                         const std::string& name) {
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string os2 = "C:";
    for (int i = 0; i < depth && fd >= 0; ++i) {
        EXPECT_EQ(mkdirat(fd, part.c_str(), 0755), 0) << i;
        int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(fd);
        fd = next;
        os2 += "\\" + part;
    }
    EXPECT_GE(fd, 0) << "the chain below " << root;
    int file = openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_GE(file, 0) << name;
    timespec ts[2] = {{Utc(2021, 3, 4), 0}, {Utc(2021, 3, 4), 0}};
    futimens(file, ts);
    close(file);
    close(fd);
    return os2;
}
