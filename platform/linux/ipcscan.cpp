// SPDX-License-Identifier: MIT
#include "platform/linux/ipcscan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/sem.h>
#include <sys/stat.h>

#include "platform/linux/sysread.h"

namespace host {

namespace {

// The data lines of a /proc/sysvipc table (its first line names the columns).
std::vector<std::string> TableLines(const char* path) {
    std::vector<std::string> out;
    std::string text;
    if (!ReadWholeFile(path, text))
        return out;
    // The search starts at the header's newline, so the header is never stored. With "h\na\n", pos
    // is 1, start 2, the next newline 3, and "a" is kept; then pos + 1 equals the size and the
    // loop ends without an empty last line. A last line that lacks a newline is taken to its end.
    size_t pos = text.find('\n');
    while (pos != std::string::npos && pos + 1 < text.size()) {
        size_t start = pos + 1;
        pos = text.find('\n', start);
        out.push_back(text.substr(start, pos == std::string::npos ? pos : pos - start));
    }
    return out;
}

} // namespace

std::vector<SysvSemSet> ScanSysvSemaphores() {
    std::vector<SysvSemSet> out;
    for (const std::string& line : TableLines("/proc/sysvipc/sem")) {
        SysvSemSet s;
        unsigned mode = 0, nsems = 0;
        if (sscanf(line.c_str(), "%d %d %o %u", &s.key, &s.semid, &mode, &nsems) != 4)
            continue;
        s.mode = mode & 0777;
        s.nsems = nsems;
        int pid = semctl(s.semid, 0, GETPID);
        s.lastPid = pid > 0 ? static_cast<uint64_t>(pid) : 0;
        for (unsigned i = 0; i < nsems; ++i) {
            int n = semctl(s.semid, static_cast<int>(i), GETNCNT);
            int z = semctl(s.semid, static_cast<int>(i), GETZCNT);
            if (n > 0)
                s.waiting += static_cast<uint32_t>(n);
            if (z > 0)
                s.waiting += static_cast<uint32_t>(z);
        }
        out.push_back(s);
    }
    return out;
}

std::vector<SysvShmSeg> ScanSysvSharedMemory() {
    std::vector<SysvShmSeg> out;
    for (const std::string& line : TableLines("/proc/sysvipc/shm")) {
        SysvShmSeg s;
        unsigned mode = 0, nattch = 0;
        unsigned long long size = 0, cpid = 0, lpid = 0;
        // The columns are positional: lpid is read only to get past it to nattch. A line yielding
        // fewer than seven values is dropped.
        if (sscanf(line.c_str(), "%d %d %o %llu %llu %llu %u", &s.key, &s.shmid, &mode, &size,
                   &cpid, &lpid, &nattch) != 7)
            continue;
        // The kernel keeps segment flags above the permission bits, such as SHM_DEST (01000):
        // 01600 becomes 0600.
        s.mode = mode & 0777;
        s.size = size;
        s.creatorPid = cpid;
        s.attached = nattch;
        out.push_back(s);
    }
    return out;
}

std::vector<PosixIpcFile> ScanPosixIpc(bool semaphores) {
    std::vector<PosixIpcFile> out;
    DIR* d = opendir("/dev/shm");
    if (!d)
        return out;
    while (dirent* e = readdir(d)) {
        // This passes over "." and ".." along with other dot names.
        if (e->d_name[0] == '.')
            continue;
        bool isSem = strncmp(e->d_name, "sem.", 4) == 0;
        if (isSem != semaphores)
            continue;
        struct stat st {};
        // Symbolic links are not followed, so a link is left out even when it points to a regular
        // file. An entry removed since readdir fails here and is skipped.
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        PosixIpcFile f;
        f.name = e->d_name + (isSem ? 4 : 0);
        f.hostPath = std::string("/dev/shm/") + e->d_name;
        f.mode = st.st_mode & 0777;
        f.inode = st.st_ino;
        f.size = static_cast<uint64_t>(st.st_size);
        out.push_back(std::move(f));
    }
    closedir(d);
    // readdir promises no order; sorting by name makes the result independent of it.
    std::sort(out.begin(), out.end(),
              [](const PosixIpcFile& a, const PosixIpcFile& b) { return a.name < b.name; });
    return out;
}

} // namespace host
