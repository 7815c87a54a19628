// SPDX-License-Identifier: MIT
#include "shell/statuslog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/appstate.h"
#include "core/messages.h"
#include "platform/codepage.h"
#include "platform/fileinfo.h"
#include "platform/linux/safefile.h"
#include "platform/paths.h"

namespace {

// Moves a file to another name in the same way DosMove would; the result is not needed.
void MoveFile(const char* from, const char* to) {
    std::string hostFrom, hostTo;
    if (ResolveOs2Path(from, hostFrom) == NO_ERROR && ResolveOs2Path(to, hostTo) == NO_ERROR)
        rename(hostFrom.c_str(), hostTo.c_str());
}

} // namespace

HFILE OpenLog(HFILE current, const char* logPath, const char* backupPath) {
    CloseLog(current);
    if (backupPath) {
        DosDelete(backupPath);
        MoveFile(logPath, backupPath);
    }
    // Created through a temporary name and renamed into place, so a link planted at the
    // log's name is never written through; the descriptor is the new file's own.
    ResolvedPath r;
    APIRET rc = ResolveOs2PathAt(logPath, r);
    int err = 0;
    int fd = -1;
    if (rc == NO_ERROR) {
        struct stat st {};
        if (fstatat(r.dirFd, r.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISCHR(st.st_mode)) {
            // A log written to a device (a printer port) goes to the device itself.
            fd = openat(r.dirFd, r.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
            err = fd < 0 ? errno : 0;
        } else {
            host::RemoveStaleTemporariesAt(r.dirFd, r.name.c_str());
            err = host::SafeCreateAt(r.dirFd, r.name.c_str(), 0644, &fd);
        }
        rc = err ? ApiretFromErrno(err) : NO_ERROR;
    }
    if (rc != NO_ERROR) {
        fprintf(stderr, "korvane: cannot open the log %s: %s%s\n",
                r.hostPath.empty() ? logPath : r.hostPath.c_str(), err ? strerror(err) : "",
                err == ELOOP ? " (a symbolic link stands at its name)" : "");
        if (err == ELOOP)
            ShowError(HWND_DESKTOP, ERROR_ACCESS_DENIED,
                      "Opening log file:\n%s\nA symbolic link stands at this name; it is not "
                      "written through.",
                      HostText(logPath));
        else
            ShowError(HWND_DESKTOP, rc, "Opening log file:\n%s", HostText(logPath));
        return 0;
    }
    return fd;
}

HFILE CloseLog(HFILE handle) {
    if (handle != 0)
        DosClose(handle);
    return 0;
}

APIRET WriteLog(HFILE handle, const char* bytes, uint32_t count) {
    // A log line is at most 259 bytes; each becomes at most 4 bytes of the locale's encoding.
    char text[260 * 4 + 1];
    size_t n = Cp437ToLocale(bytes, count, text, sizeof text);
    // One write of the whole line: a line is in the file whole or not at all.
    ssize_t written;
    do
        written = write(handle, text, n);
    while (written < 0 && errno == EINTR);
    if (written == ssize_t(n))
        return NO_ERROR;
    int err = written < 0 ? errno : ENOSPC;
    if (written > 0) {
        // Cut the part of the line that did get in back off.
        off_t end = lseek(handle, 0, SEEK_CUR);
        if (end >= written && ftruncate(handle, end - written) == 0)
            lseek(handle, end - written, SEEK_SET);
    }
    fprintf(stderr, "korvane: writing the log: %s\n", strerror(err));
    return ApiretFromErrno(err);
}

void AppendLogColumn(char* line, size_t size, const Monitor& m) {
    AppendText(line, size, "%c%-*s", Separator[0], m.logWidth, m.text);
}
