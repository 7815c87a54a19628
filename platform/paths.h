// SPDX-License-Identifier: MIT
// OS/2 paths ("C:\DIR\NAME", "\DIR", "NAME", "..") resolved to host paths, and the current
// drive with one current directory per drive, as OS/2 keeps them.
#pragma once
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <vector>

#include "platform/errors.h"

// Resolves an OS/2 path to a host path. Case-insensitive and case-preserving: an existing
// component is taken by exact name first, else the first entry that matches without regard
// to ASCII case; components that do not exist (the last one, to be created) keep their
// spelling. Relative paths start at the current directory of their drive. A relative name
// that exists literally in the current directory is taken whole, so a Linux name that holds
// a backslash still resolves. "." and ".." are taken from the text and never lead above the
// drive's root. A relative path gives a host path relative to the working directory (short
// however deep the tree), an absolute one an absolute host path. Fails with
// ERROR_INVALID_DRIVE (no such drive, or no current drive for a path without a letter),
// ERROR_NOT_READY (the drive's root is gone), ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
// ERROR_INVALID_NAME (a NUL in the path).
APIRET ResolveOs2Path(const std::string& os2Path, std::string& hostPath);

// 1 = A: ... 26 = Z:. The current drive is the one whose root holds the working directory.
APIRET DosQueryCurrentDisk(uint32_t* driveNumber, uint32_t* logicalDriveMap);
// Makes a drive current: the process moves to that drive's own current directory.
APIRET DosSetDefaultDisk(uint32_t driveNumber);
// Changes the current directory of the path's drive (the current drive when none is named).
// Only the current drive's change moves the process.
APIRET DosSetCurrentDir(const std::string& os2Path);
// The current directory of a drive (0 = current) without drive and leading backslash
// ("" at the root), in OS/2 form.
APIRET DosQueryCurrentDir(uint32_t driveNumber, std::string& dir);

// An OS/2 path resolved as ResolveOs2Path does it, held as a directory handle and a name in it,
// so that work on the entry never depends on the length of its host path.
struct ResolvedPath {
    char drive = 0;                      // 'A'..'Z'
    std::vector<std::string> components; // from the drive's root; existing ones as spelled on disk
    std::string rel;                     // the same in OS/2 form: "\DIR\NAME", "\" for the root
    std::string hostPath;                // what ResolveOs2Path gives
    int dirFd = AT_FDCWD;                // the directory holding `name`, closed with the record
    std::string name;                    // the last component; "." when the path is a directory
                                         // reached as dirFd itself (the root, the current one)
    bool exists = false;                 // the named entry exists (lstat)

    bool AtRoot() const { return components.empty(); }

    ResolvedPath() = default;
    ResolvedPath(ResolvedPath&& other) noexcept;
    ResolvedPath& operator=(ResolvedPath&& other) noexcept;
    ResolvedPath(const ResolvedPath&) = delete;
    ResolvedPath& operator=(const ResolvedPath&) = delete;
    ~ResolvedPath();
};
APIRET ResolveOs2PathAt(const std::string& os2Path, ResolvedPath& out);
// The same for a path that must name a directory (through a link, too): dirFd is then that
// directory itself and name is "."; ERROR_PATH_NOT_FOUND for anything else.
APIRET ResolveOs2DirectoryAt(const std::string& os2Path, ResolvedPath& out);

// Joins an OS/2 directory and a name with one backslash.
std::string JoinOs2Path(const std::string& dir, const std::string& name);
