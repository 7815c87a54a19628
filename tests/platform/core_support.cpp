// SPDX-License-Identifier: MIT
#include "core_support.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "platform/drives.h"

namespace {
void Check(bool ok, const std::string& what) {
    if (!ok)
        throw std::runtime_error(what + ": " + std::strerror(errno));
}
} // namespace

void RemoveTree(int parent, const char* name) {
    struct stat st {};
    if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        unlinkat(parent, name, 0);
        return;
    }
    fchmodat(parent, name, 0700, 0);
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        if (DIR* d = fdopendir(fd)) {
            std::vector<std::string> names;
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    names.emplace_back(e->d_name);
            for (const std::string& n : names)
                RemoveTree(dirfd(d), n.c_str());
            closedir(d);
        } else {
            close(fd);
        }
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

TempTree::TempTree() {
    char tmpl[] = "/tmp/korvane-core-XXXXXX";
    Check(mkdtemp(tmpl) != nullptr, "mkdtemp");
    root_ = tmpl;
    chmod(root_.c_str(), 0755); // children under another uid look in here
}

TempTree::~TempTree() {
    RemoveTree(AT_FDCWD, root_.c_str());
}

void TempTree::Dir(const std::string& rel, mode_t mode) const {
    Check(mkdir(Path(rel).c_str(), mode) == 0 || errno == EEXIST, "mkdir " + rel);
    chmod(Path(rel).c_str(), mode);
}

void TempTree::File(const std::string& rel, const std::string& content, mode_t mode) const {
    int fd = open(Path(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0, "create " + rel);
    Check(write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()),
          "write " + rel);
    close(fd);
    Check(chmod(Path(rel).c_str(), mode) == 0, "chmod " + rel);
}

void TempTree::Link(const std::string& target, const std::string& rel) const {
    Check(symlink(target.c_str(), Path(rel).c_str()) == 0, "symlink " + rel);
}

void TempTree::Xattr(const std::string& rel, const std::string& name,
                     const std::string& value) const {
    Check(lsetxattr(Path(rel).c_str(), name.c_str(), value.data(), value.size(), 0) == 0,
          "setxattr " + rel);
}

bool TempTree::HasXattr(const std::string& rel, const std::string& name) const {
    return lgetxattr(Path(rel).c_str(), name.c_str(), nullptr, 0) >= 0;
}

std::string TempTree::XattrValue(const std::string& rel, const std::string& name) const {
    char buf[1024];
    ssize_t n = lgetxattr(Path(rel).c_str(), name.c_str(), buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

void TempTree::Times(const std::string& rel, time_t mtime, time_t atime) const {
    struct timespec ts[2] = {{atime, 0}, {mtime, 0}};
    Check(utimensat(AT_FDCWD, Path(rel).c_str(), ts, AT_SYMLINK_NOFOLLOW) == 0, "utimensat " + rel);
}

DriveScope::DriveScope(const char* value) {
    savedCwd_ = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    const char* old = std::getenv("KORVANE_DRIVES");
    hadValue_ = old != nullptr;
    if (old)
        oldValue_ = old;
    if (value)
        setenv("KORVANE_DRIVES", value, 1);
    else
        unsetenv("KORVANE_DRIVES");
    ReloadDriveMap();
}

DriveScope::~DriveScope() {
    if (savedCwd_ >= 0) {
        if (fchdir(savedCwd_) != 0)
            chdir("/");
        close(savedCwd_);
    }
    if (hadValue_)
        setenv("KORVANE_DRIVES", oldValue_.c_str(), 1);
    else
        unsetenv("KORVANE_DRIVES");
    ReloadDriveMap();
}

TzScope::TzScope(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (old)
        old_ = old;
    setenv("TZ", tz, 1);
    tzset();
}

TzScope::~TzScope() {
    if (had_)
        setenv("TZ", old_.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

int RunInChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        int rc = 100;
        try {
            rc = body();
        } catch (...) {
            rc = 101;
        }
        _exit(rc);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool BecomeNobody() {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
        return false;
    prctl(PR_SET_DUMPABLE, 1);
    return getuid() == kNobody;
}
