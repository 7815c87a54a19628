// SPDX-License-Identifier: MIT
// The user's private folder for files that live as long as the session (locks, the switch
// list): made with mode 0700 where missing, and taken only when it is a folder (not a link)
// of this user's that nobody else may write into. Each folder is opened relative to its
// parent's descriptor and checked as opened, so a name swapped for a link between a check and
// the use is never followed.
#pragma once
#include <string>

namespace host {

// Opens (making it when missing, mode 0700) the private folder `name` in the folder open at
// parentFd. Returns an O_DIRECTORY descriptor, or -1 with errno: ELOOP for a link, ENOTDIR
// for anything but a folder, EPERM for a folder of another user, EACCES for one that group or
// others may write into.
int OpenPrivateFolderAt(int parentFd, const char* name);

// Opens the program's runtime folder: `inRuntime` in $XDG_RUNTIME_DIR ("" for that folder
// itself, which is never made), or where it is unset "/tmp/<inTmp>-<uid>". The runtime folder
// is checked as every private folder is. Returns a descriptor, or -1 with errno.
int OpenRuntimeFolder(const std::string& inRuntime, const std::string& inTmp);

} // namespace host
