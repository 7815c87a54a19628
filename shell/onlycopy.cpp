// SPDX-License-Identifier: MIT
#include "shell/onlycopy.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/x11.h"

namespace {

std::string Env(const char* name) {
    const char* v = getenv(name);
    return v ? v : "";
}

// The directory for the lock: the user's runtime directory, else one of our own in /tmp.
std::string LockDir() {
    std::string runtime = Env("XDG_RUNTIME_DIR");
    if (!runtime.empty())
        return runtime;
    std::string dir = "/tmp/korvane-" + std::to_string(getuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return "";
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 022))
        return "";
    return dir;
}

std::string LockKey(const std::string& platform) {
    std::string display = platform == "wayland" ? Env("WAYLAND_DISPLAY")
                          : platform == "xcb"   ? Env("DISPLAY")
                                                : "";
    std::string key = platform + (display.empty() ? "" : "-" + display);
    for (char& c : key)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'))
            c = '_';
    return key;
}

int FileClaim(const std::string& platform, int* heldFd) {
    std::string dir = LockDir();
    if (dir.empty())
        return -1;
    std::string path = dir + "/korvane-" + LockKey(platform) + ".lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        close(fd);
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        close(fd);
        return err == EWOULDBLOCK ? 0 : -1;
    }
    *heldFd = fd;
    return 1; // the descriptor stays open: it holds the lock
}

} // namespace

std::string ToolkitPlatform() {
    std::string qpa = Env("QT_QPA_PLATFORM");
    if (!qpa.empty())
        return qpa.substr(0, qpa.find(':'));
    return Env("DISPLAY").empty() ? "wayland" : "xcb";
}

int ClaimOnlyCopy(int* heldFd) {
    *heldFd = -1;
    std::string platform = ToolkitPlatform();
    int claim = platform == "xcb" ? host::X11ClaimSelection("_KORVANE_S", heldFd) : -1;
    if (claim < 0)
        claim = FileClaim(platform, heldFd);
    return claim;
}

bool HoldOnlyCopy() {
    std::string handed = Env(ClaimFdVariable);
    unsetenv(ClaimFdVariable);
    char* end = nullptr;
    long fd = handed.empty() ? -1 : strtol(handed.c_str(), &end, 10);
    if (fd >= 0 && end && *end == 0 && fcntl(int(fd), F_SETFD, FD_CLOEXEC) == 0)
        return true;
    int held = -1;
    return ClaimOnlyCopy(&held) != 0;
}
