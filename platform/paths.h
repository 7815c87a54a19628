// OS/2 paths ("C:\DIR\NAME", "\DIR", "NAME", "..") resolved to host paths, and the current
// drive with one current directory per drive, as OS/2 keeps them.
#pragma once
#include <cstdint>
#include <string>

#include "platform/errors.h"

// Resolves an OS/2 path to a host path. Case-insensitive and case-preserving: an existing
// component is taken by exact name first, else the first entry that matches without regard
// to ASCII case; components that do not exist (the last one, to be created) keep their
// spelling. Relative paths start at the current directory of their drive. A relative name
// that exists literally in the current directory is taken whole, so a Linux name that holds
// a backslash still resolves. Fails with ERROR_INVALID_DRIVE, ERROR_PATH_NOT_FOUND.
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

// Joins an OS/2 directory and a name with one backslash.
std::string JoinOs2Path(const std::string& dir, const std::string& name);
