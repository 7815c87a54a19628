// SPDX-License-Identifier: MIT
// The *xattrat calls (Linux 6.13) save building a path for every entry of a directory search;
// older kernels answer ENOSYS once and the path form takes over.
#include "platform/linux/xattrat.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#ifndef SYS_setxattrat
// Older headers lack these numbers. Defining them lets a program built there still use the calls
// on a newer kernel, while a kernel without them answers ENOSYS.
#define SYS_setxattrat 463
#endif
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif
#ifndef SYS_listxattrat
#define SYS_listxattrat 465
#endif
#ifndef SYS_removexattrat
#define SYS_removexattrat 466
#endif

namespace host {

namespace {

// Passes an attribute's value to the get and set system calls; the layout is the kernel's, 16
// bytes without padding, and its size goes along with each call. All four functions take the same
// route: UseAtCalls decides whether to try the system call, TryAt whether its answer stands, and
// otherwise the l*xattr call runs on the path from PathOf.
struct XattrArgs {
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

// Relaxed order is enough, as the flag guards no other data: a thread that sees it late merely
// gets ENOSYS once more.
std::atomic<bool> g_noAtCalls{false};
std::atomic<bool> g_forcePath{false};

bool UseAtCalls() {
    return !g_noAtCalls.load(std::memory_order_relaxed) &&
           !g_forcePath.load(std::memory_order_relaxed);
}

// True means the result is final, even a failure: a missing attribute goes back to the caller with
// errno untouched.
bool TryAt(long result) {
    if (result < 0 && errno == ENOSYS) {
        g_noAtCalls.store(true, std::memory_order_relaxed);
        return false;
    }
    return true;
}

std::string PathOf(int dirfd, const char* name) {
    // As with the *at calls, an absolute name ignores `dirfd`. Otherwise handle 7 and "notes" give
    // "/proc/self/fd/7/notes".
    if (dirfd == AT_FDCWD || name[0] == '/')
        return name;
    char prefix[40];
    std::snprintf(prefix, sizeof prefix, "/proc/self/fd/%d/", dirfd);
    return std::string(prefix) + name;
}

} // namespace

ssize_t GetXattrAt(int dirfd, const char* name, const char* attr, void* value, size_t size) {
    if (UseAtCalls()) {
        XattrArgs args{reinterpret_cast<uintptr_t>(value), static_cast<uint32_t>(size), 0};
        long r =
            syscall(SYS_getxattrat, dirfd, name, AT_SYMLINK_NOFOLLOW, attr, &args, sizeof args);
        if (TryAt(r))
            return r;
    }
    return lgetxattr(PathOf(dirfd, name).c_str(), attr, value, size);
}

ssize_t ListXattrAt(int dirfd, const char* name, char* list, size_t size) {
    if (UseAtCalls()) {
        long r = syscall(SYS_listxattrat, dirfd, name, AT_SYMLINK_NOFOLLOW, list, size);
        if (TryAt(r))
            return r;
    }
    return llistxattr(PathOf(dirfd, name).c_str(), list, size);
}

int SetXattrAt(int dirfd, const char* name, const char* attr, const void* value, size_t size) {
    if (UseAtCalls()) {
        // Zero flags create the attribute or replace it, like the 0 given to lsetxattr below.
        XattrArgs args{reinterpret_cast<uintptr_t>(value), static_cast<uint32_t>(size), 0};
        long r =
            syscall(SYS_setxattrat, dirfd, name, AT_SYMLINK_NOFOLLOW, attr, &args, sizeof args);
        if (TryAt(r))
            return static_cast<int>(r);
    }
    return lsetxattr(PathOf(dirfd, name).c_str(), attr, value, size, 0);
}

int RemoveXattrAt(int dirfd, const char* name, const char* attr) {
    if (UseAtCalls()) {
        long r = syscall(SYS_removexattrat, dirfd, name, AT_SYMLINK_NOFOLLOW, attr);
        if (TryAt(r))
            return static_cast<int>(r);
    }
    return lremovexattr(PathOf(dirfd, name).c_str(), attr);
}

// Passing false does not clear g_noAtCalls, so a kernel that has answered ENOSYS stays on the path
// form.
void UseXattrPathForm(bool pathForm) {
    g_forcePath.store(pathForm, std::memory_order_relaxed);
}

} // namespace host
