// SPDX-License-Identifier: MIT
// Profiles (Prf*): applications of keys with binary values, kept in a text file.
//
// The file holds one "[APPLICATION]" line per application and one "KEY=HEX" line per key,
// the value as hexadecimal byte pairs (written lower case; read in either case, blanks
// between pairs allowed). '#' or ';' starts a comment line; blank lines are ignored. In
// application and key names the bytes '%', '[', ']', '=', bytes below 0x20 and above 0x7E,
// and a leading blank, '#' or ';', are written as %XX. Applications and keys keep their order.
//
// Every write replaces the file atomically (a temporary file in the same directory, flushed
// and renamed over the old one), so a crash never leaves half a profile. A file that cannot
// be parsed counts as an empty profile and is kept as NAME.bad (older copies NAME.bad.1 and
// NAME.bad.2) before the first write. A symbolic link, a directory, a device or a file of
// another user (not root) at the name is neither read nor written through: the profile is
// then empty and every write fails. The file's folder is opened once, when the profile is
// opened; a new file gets the mode 0600 less the umask.
#pragma once
#include <cstdint>
#include <string>

#include "platform/errors.h"

using HINI = uint32_t; // 0 = none

// Opens (or, at the first write, creates) the profile at an OS/2 path; 0 when the path
// cannot be resolved or the file exists and cannot be read (errno tells why).
HINI PrfOpenProfile(const std::string& os2Path);
// The same for the file `name` in an open folder (a copy of the descriptor is kept); hostPath
// names it in messages. *error (where given) is 0, or why no profile was opened (an errno
// value: errno itself may be changed by what runs after the failure).
HINI PrfOpenProfileAt(int dirfd, const std::string& name, const std::string& hostPath,
                      int* error = nullptr);
bool PrfCloseProfile(HINI hini);

// Copies at most *size bytes of the value into buffer and sets *size to the bytes copied.
// False when the application or key does not exist.
bool PrfQueryProfileData(HINI hini, const char* app, const char* key, void* buffer, uint32_t* size);
// The value's full size; false when the application or key does not exist.
bool PrfQueryProfileSize(HINI hini, const char* app, const char* key, uint32_t* size);
// Writes a key (created at the end of its application, which is created at the end of the
// file). key == nullptr deletes the whole application; data == nullptr deletes the key.
// False when the file could not be written (the profile in memory is unchanged then).
bool PrfWriteProfileData(HINI hini, const char* app, const char* key, const void* data,
                         uint32_t size);

// Keeps a copy of the profile's file as NAME.bad (the older ones moving on), for a caller that
// found the contents unusable. False when there is no file or it could not be copied.
bool PrfKeepDamagedProfile(HINI hini);
// Why the last write of the profile failed (an errno value: ELOOP for a link in the way,
// EISDIR for a directory, EPERM for another user's file), 0 when it worked.
int PrfWriteError(HINI hini);
// The host path of an open profile ("" for an unknown handle).
std::string PrfHostPath(HINI hini);
