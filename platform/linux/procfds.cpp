// SPDX-License-Identifier: MIT
#include "platform/linux/procfds.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace host {
namespace {

// Looks into /proc to tell which files processes hold open or mapped, identifying a file by device
// and inode rather than by path. Listing and probing a process share one way of opening its fd
// directory, so they meet the same permission check. Write access is read from the descriptor's
// link, and this process's own mappings from its maps file.
int OpenFdDir(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/fd", static_cast<int>(pid));
    return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The whole name must be a number: "." and ".." stop strtol at once and are refused.
bool NumericName(const char* s, long& value) {
    if (!*s)
        return false;
    char* end = nullptr;
    value = std::strtol(s, &end, 10);
    return *end == '\0' && value >= 0;
}

} // namespace

bool AppendProcessFds(pid_t pid, std::vector<OpenFd>& out) {
    int dfd = OpenFdDir(pid);
    if (dfd < 0)
        return false;
    DIR* fds = fdopendir(dfd);
    // fdopendir takes over dfd only on success; after a failure it is still ours to close.
    if (!fds) {
        close(dfd);
        return false;
    }
    while (dirent* f = readdir(fds)) {
        long fd = 0;
        struct stat st {};
        // Following the link reaches the file itself, whatever its path now is.
        if (NumericName(f->d_name, fd) && fstatat(dfd, f->d_name, &st, 0) == 0)
            out.push_back(OpenFd{pid, static_cast<int>(fd), st.st_dev, st.st_ino});
    }
    // This closes dfd as well, so it must come after the last fstatat and needs no separate close.
    closedir(fds);
    return true;
}

bool CanListFds(pid_t pid) {
    int dfd = OpenFdDir(pid);
    if (dfd < 0)
        return false;
    close(dfd);
    return true;
}

bool FdOpenForWriting(pid_t pid, int fd) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/fd/%d", static_cast<int>(pid), fd);
    struct stat st {};
    // lstat looks at the link itself, whose mode shows how the descriptor was opened; stat would
    // give the file's own permissions.
    return lstat(path, &st) == 0 && (st.st_mode & S_IWUSR);
}

bool MapsFileHere(dev_t dev, ino_t ino) {
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return false;
    bool found = false;
    char line[4096];
    while (!found && std::fgets(line, sizeof line, maps)) {
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        // Device numbers are hexadecimal, the inode decimal. Both must match, as inode numbers
        // repeat across file systems.
        if (std::sscanf(line, "%*s %*s %*s %x:%x %llu", &major, &minor, &inode) == 3)
            found = inode == ino && makedev(major, minor) == dev;
        // A line longer than the buffer (a very long path) is read on to its end.
        while (!std::strchr(line, '\n') && std::fgets(line, sizeof line, maps)) {
        }
    }
    std::fclose(maps);
    return found;
}

} // namespace host
