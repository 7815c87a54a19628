// SPDX-License-Identifier: MIT
// DosQueryAppType: what kind of program a file holds, read from its header.
//
// ELF executables and shared objects (32-bit and 64-bit alike: either class names a machine
// of 32 bits or more) are 32-bit programs; "#!" scripts are programs of no particular kind;
// MZ executables are DOS programs. Anything else is not a program and fails with
// ERROR_BAD_FORMAT. Only regular files are read, and a symbolic link is never followed (it is
// not a program itself).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/errors.h"

constexpr uint32_t FAPPTYP_NOTSPEC = 0x0000;
constexpr uint32_t FAPPTYP_DOS = 0x0020;
constexpr uint32_t FAPPTYP_32BIT = 0x4000;

// The type of the program in a file given by its OS/2 path.
APIRET DosQueryAppType(const std::string& os2Path, uint32_t* appType);
// The same for the entry `name` of an open directory (AT_FDCWD for a host path), so a walk
// that carries its own directory needs no path resolution.
APIRET QueryAppTypeAt(int dirfd, const char* name, uint32_t* appType);
// The type told by the first bytes of a file (at most the first 64 are looked at).
APIRET AppTypeOfHeader(const unsigned char* header, size_t length, uint32_t* appType);
