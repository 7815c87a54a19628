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

#include "platform/linux/runtimedir.h"
#include "platform/linux/x11.h"

namespace {

std::string Env(const char* name) {
    const char* v = getenv(name);
    return v ? v : "";
}

// The session a copy on this platform belongs to: an X program under XWayland inherits the
// compositor's WAYLAND_DISPLAY beside its DISPLAY, so the compositor names the session.
std::string LockKey(const std::string& platform) {
    std::string key = platform;
    if (platform == "xcb" || platform == "wayland") {
        std::string wayland = Env("WAYLAND_DISPLAY");
        key = "session-" + (wayland.empty() ? "x11-" + Env("DISPLAY") : wayland);
    }
    for (char& c : key)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.'))
            c = '_';
    return key;
}

int FileClaim(const std::string& platform, int* heldFd) {
    // The folder for the lock: the user's runtime folder, else one of our own in /tmp.
    int dir = host::OpenRuntimeFolder("", "korvane");
    if (dir < 0)
        return -1;
    std::string name = "korvane-" + LockKey(platform) + ".lock";
    int fd = openat(dir, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    close(dir);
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
    if (!qpa.empty()) {
        // "wayland-egl", "wayland;xcb" (the first that starts): the Wayland platform.
        qpa = qpa.substr(0, qpa.find_first_of(":;"));
        return qpa.rfind("wayland", 0) == 0 ? "wayland" : qpa;
    }
    return Env("DISPLAY").empty() ? "wayland" : "xcb";
}

int ClaimOnlyCopy(std::vector<int>* held) {
    held->clear();
    std::string platform = ToolkitPlatform();
    int fd = -1;
    int file = FileClaim(platform, &fd);
    if (file == 0)
        return 0;
    if (file == 1)
        held->push_back(fd);
    if (platform == "xcb") {
        int x = host::X11ClaimSelection("_KORVANE_S", &fd);
        if (x == 0) {
            // A copy from elsewhere on this display (another runtime directory) runs.
            for (int h : *held)
                close(h);
            held->clear();
            return 0;
        }
        if (x == 1)
            held->push_back(fd);
    }
    return held->empty() ? -1 : 1;
}

bool HoldOnlyCopy() {
    std::string handed = Env(ClaimFdVariable);
    unsetenv(ClaimFdVariable);
    // "5,6": every descriptor open, else the claim is made anew.
    bool taken = !handed.empty();
    for (const char* p = handed.c_str(); taken && *p;) {
        char* end = nullptr;
        long fd = strtol(p, &end, 10);
        taken = end != p && fd >= 0 && fd <= 65535 && (*end == 0 || *end == ',') &&
                fcntl(int(fd), F_SETFD, FD_CLOEXEC) == 0;
        p = *end == ',' ? end + 1 : end;
    }
    if (taken)
        return true;
    std::vector<int> held;
    return ClaimOnlyCopy(&held) != 0;
}
