// SPDX-License-Identifier: MIT
// File attributes, dates and sizes in their OS/2 form, read from and written to Linux files.
//
// read-only = the owner may not write; directory = a directory; hidden, system and archive are
// kept in the extended attribute user.DOSATTRIB in Samba's text form ("0x22"). Symbolic links
// are never followed: they report and change themselves.
#pragma once
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

#include "platform/datetime.h"
#include "platform/errors.h"

constexpr uint32_t FILE_NORMAL = 0x0000;
constexpr uint32_t FILE_READONLY = 0x0001;
constexpr uint32_t FILE_HIDDEN = 0x0002;
constexpr uint32_t FILE_SYSTEM = 0x0004;
constexpr uint32_t FILE_DIRECTORY = 0x0010;
constexpr uint32_t FILE_ARCHIVED = 0x0020;

constexpr uint32_t MUST_HAVE_READONLY = FILE_READONLY << 8;
constexpr uint32_t MUST_HAVE_HIDDEN = FILE_HIDDEN << 8;
constexpr uint32_t MUST_HAVE_SYSTEM = FILE_SYSTEM << 8;
constexpr uint32_t MUST_HAVE_DIRECTORY = FILE_DIRECTORY << 8;
constexpr uint32_t MUST_HAVE_ARCHIVED = FILE_ARCHIVED << 8;

constexpr uint32_t FIL_STANDARD = 1;
constexpr uint32_t FIL_QUERYEASIZE = 2;

// FILESTATUS3 / FILESTATUS4 in one record; sizes are 64-bit.
struct FileStatus {
    FDATE fdateCreation; // zero when the file system keeps no birth time
    FTIME ftimeCreation;
    FDATE fdateLastAccess;
    FTIME ftimeLastAccess;
    FDATE fdateLastWrite;
    FTIME ftimeLastWrite;
    uint64_t cbFile = 0;      // size in bytes
    uint64_t cbFileAlloc = 0; // bytes allocated (st_blocks x 512)
    uint32_t attrFile = 0;
    uint32_t cbList = 0; // FIL_QUERYEASIZE only: size of the OS/2 EA list (4 when empty)
    // Raw host facts, for callers that need more than the packed form.
    time_t mtime = 0;
    time_t atime = 0;
    dev_t dev = 0;
    ino_t ino = 0;
    bool isSymlink = false;
};

// Fills a FileStatus from an lstat-like result and, for hidden/system/archive, the xattr of
// the entry named `name` in the directory `dirfd` (AT_FDCWD for a path).
// A directory reports size and allocated size 0, as OS/2 does.
APIRET FileStatusAt(int dirfd, const char* name, uint32_t level, FileStatus& out);

// What FileStatusAt asks statx for, and how.
constexpr unsigned kFileStatusStatxMask = STATX_BASIC_STATS | STATX_BTIME;
constexpr int kFileStatusStatxFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;
// The fields a statx result gives: everything but the DOS attributes (hidden, system,
// archive) and cbList, which are left 0.
void StatusFromStatx(const struct statx& sx, FileStatus& out);
// The DOS attributes and, when wanted, the EA list size of an entry in one pass over its
// extended attributes (one listing serves both).
void ReadDosAttribAndEas(int dirfd, const char* name, bool wantEas, uint32_t& dosAttrib,
                         uint32_t& cbList);
// The DOS attributes kept in user.DOSATTRIB (hidden, system, archive; others masked off);
// 0 when absent or unreadable.
uint32_t ReadDosAttrib(int dirfd, const char* name);

// Size the OS/2 FEA2 list of the entry's user.* extended attributes would take: 4 for the
// list's length field, and for each attribute but user.DOSATTRIB its entry (next-entry offset
// 4, flags 1, name length 1, value length 2, the name without "user." and its NUL, the value)
// rounded up to a multiple of 4.
uint32_t EaListSize(int dirfd, const char* name);

APIRET DosQueryPathInfo(const std::string& os2Path, uint32_t level, FileStatus& out);
// Sets the attributes (read-only by the mode; hidden, system, archive in user.DOSATTRIB,
// removed when none is left) and, where non-zero, the last-write and last-access dates.
APIRET DosSetPathInfo(const std::string& os2Path, uint32_t level, const FileStatus& in);
// Deletes a file (never a directory); a symbolic link is removed itself. As on OS/2, a
// read-only file is not deleted (ERROR_ACCESS_DENIED): clear its attributes first.
APIRET DosDelete(const std::string& os2Path);
// Removes an empty directory; never the current directory (ERROR_CURRENT_DIRECTORY) nor a
// drive's root.
APIRET DosDeleteDir(const std::string& os2Path);
