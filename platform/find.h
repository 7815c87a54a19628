// SPDX-License-Identifier: MIT
// DosFindFirst / DosFindNext / DosFindClose over a directory, OS/2 style.
//
// The search attribute says which of hidden, system and directory entries may be returned
// (normal, read-only and archived files always may); MUST_HAVE_* bits demand attributes.
// "." and ".." are returned as OS/2 does when directories are asked for. With
// MUST_HAVE_DIRECTORY, directories that are mount points of another file system are not
// returned, so a walk never leaves its drive. Symbolic links are reported as files
// (never as directories) with the link's own size and dates.
#pragma once
#include <cstdint>
#include <string>

#include "platform/errors.h"
#include "platform/fileinfo.h"

using HDIR = uint32_t;
constexpr HDIR HDIR_SYSTEM = 1;
constexpr HDIR HDIR_CREATE = 0xFFFFFFFFu;

struct FileFindBuf : FileStatus {
    std::string achName;
};

// A level of our own for walks that need names only: achName and, in attrFile, FILE_DIRECTORY;
// every other field is 0. An entry is examined only where the listing cannot answer: its type
// is unknown, or a directory-only search asks a directory whether it is a mount point. When
// the search attribute lets its hidden and system bits decide (one of them not allowed, or any
// MUST_HAVE_* bit but the directory's), entries are examined as at FIL_STANDARD.
constexpr uint32_t FIL_NAMES = 0x100;

// Search attribute bit of our own: names beginning with "." (and so "." and "..") are neither
// returned nor examined.
constexpr uint32_t FIND_NO_DOT_NAMES = 0x10000;

// fileSpec: an OS/2 path whose last component may hold wildcards ("*", "C:\DIR\*.TXT").
// *phdir: HDIR_CREATE asks for a new handle (returned); HDIR_SYSTEM is the one handle shared
// by the thread. *count: entries wanted on input (only 1 is supported; more returns
// ERROR_INVALID_PARAMETER), found on output. Returns ERROR_NO_MORE_FILES when nothing matches,
// ERROR_PATH_NOT_FOUND when the directory does not exist.
APIRET DosFindFirst(const std::string& fileSpec, HDIR* phdir, uint32_t attribute, FileFindBuf& buf,
                    uint32_t* count, uint32_t level);
APIRET DosFindNext(HDIR hdir, FileFindBuf& buf, uint32_t* count);
APIRET DosFindClose(HDIR hdir);
