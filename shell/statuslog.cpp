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
#include "shell/startpaths.h"

namespace {

bool OpenFailed = false;

// Where a log file lies: its name in the held start folder when the path names a file
// directly in StartDir (a folder swapped since the start is not followed), else in its own
// folder, resolved now.
struct LogPlace {
    host::HeldFolder folder;
    std::string name;
    std::string hostPath;
};

APIRET Place(const char* os2Path, LogPlace& out) {
    std::string name = NameInStartFolder(os2Path);
    if (!name.empty()) {
        errno = 0;
        int fd = StartFolder();
        if (fd < 0)
            return ApiretFromErrno(errno ? errno : ENOENT);
        if (int err = out.folder.Adopt(fd, StartFolderPath(name)))
            return ApiretFromErrno(err);
        out.name = name;
        out.hostPath = StartFolderPath(name);
        return NO_ERROR;
    }
    ResolvedPath r;
    if (APIRET rc = ResolveOs2PathAt(os2Path, r)) {
        out.hostPath = r.hostPath;
        return rc;
    }
    if (int err = out.folder.Adopt(r.dirFd, r.hostPath))
        return ApiretFromErrno(err);
    out.name = r.name;
    out.hostPath = r.hostPath;
    return NO_ERROR;
}

// The old log becomes the backup, as DosDelete and DosMove would; a failure is not needed.
void MoveToBackup(const LogPlace& log, const char* backupPath) {
    LogPlace backup;
    if (Place(backupPath, backup) != NO_ERROR)
        return;
    unlinkat(backup.folder.Fd(), backup.name.c_str(), 0);
    renameat(log.folder.Fd(), log.name.c_str(), backup.folder.Fd(), backup.name.c_str());
}

// Creates the log, never through a link at its name, and never over another user's file.
int Create(const LogPlace& log, int* fd) {
    struct stat st {};
    if (fstatat(log.folder.Fd(), log.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISCHR(st.st_mode)) {
        // A log written to a device (a printer port) goes to the device itself.
        *fd =
            openat(log.folder.Fd(), log.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        return *fd < 0 ? errno : 0;
    }
    host::RemoveStaleTemporariesAt(log.folder.Fd(), log.name.c_str());
    return host::SafeCreateAt(log.folder.Fd(), log.name.c_str(), 0644, fd,
                              host::Owners::SelfOrRoot);
}

} // namespace

HFILE OpenLog(HFILE current, const char* logPath, const char* backupPath) {
    CloseLog(current);
    LogPlace log;
    APIRET rc = Place(logPath, log);
    int err = 0;
    int fd = -1;
    // Another user's file at the log's name is left alone: not moved, not replaced.
    if (rc == NO_ERROR && (err = host::CheckOwnerAt(log.folder.Fd(), log.name.c_str())) == 0) {
        if (backupPath)
            MoveToBackup(log, backupPath);
        // Created through a temporary name and renamed into place; the descriptor is the new
        // file's own.
        err = Create(log, &fd);
    }
    if (err)
        rc = ApiretFromErrno(err);
    OpenFailed = rc != NO_ERROR;
    if (rc != NO_ERROR) {
        const char* text = SystemErrorText(rc);
        fprintf(stderr, "korvane: cannot open the log %s: %s%s\n",
                HostTextForDisplay(log.hostPath.empty() ? logPath : log.hostPath).c_str(),
                err    ? strerror(err)
                : text ? text
                       : "unknown error",
                err == ELOOP   ? " (a symbolic link stands at its name)"
                : err == EPERM ? " (another user owns the file; it is neither moved nor replaced)"
                : rc == ERROR_INVALID_DRIVE ? " (the path lies on no drive of KORVANE_DRIVES)"
                                            : "");
        if (err == ELOOP)
            ShowError(HWND_DESKTOP, ERROR_ACCESS_DENIED,
                      "Opening log file:\n%s\nA symbolic link stands at this name; it is not "
                      "written through.",
                      HostText(logPath));
        else if (err == EPERM)
            ShowError(HWND_DESKTOP, ERROR_ACCESS_DENIED,
                      "Opening log file:\n%s\nAnother user owns this file; it was neither "
                      "moved nor replaced.",
                      HostText(logPath));
        else
            ShowError(HWND_DESKTOP, rc, "Opening log file:\n%s", HostText(logPath));
        return 0;
    }
    return fd;
}

bool LogOpenFailed() {
    return OpenFailed;
}

APIRET DeleteLog(const char* os2Path) {
    LogPlace log;
    if (APIRET rc = Place(os2Path, log))
        return rc;
    struct stat st {};
    if (fstatat(log.folder.Fd(), log.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return ApiretFromErrno(errno);
    // As DosDelete: a directory or a read-only file stays.
    if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)))
        return ERROR_ACCESS_DENIED;
    return unlinkat(log.folder.Fd(), log.name.c_str(), 0) == 0 ? NO_ERROR : ApiretFromErrno(errno);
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
    AppendText(line, size, "%c%-*s", Separator[0], m.logWidth, m.reading.text);
}
