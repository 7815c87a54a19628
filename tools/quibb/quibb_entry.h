// SPDX-License-Identifier: MIT
// One listed entry: its line and, with /E, its erasure.
#pragma once
#include <cstdio>
#include <string>
#include <sys/types.h>

#include "platform/find.h"

namespace quibb {

// The entry's line; with `terminal` its path and name are shown for a person
// (platform/linux/cmdline_text.h), else written byte for byte.
void PrintEntry(FILE* out, char drive, const std::string& path, const FileFindBuf& entry,
                bool terminal);
// Erases a listed file (directories stay) by its name in the open directory dirFd, if it is
// still the one listed (inode listedIno). A read-only file goes as any other: removing a name
// needs only the directory's permission, and the file's mode is never touched (another hard
// link of it may lie outside the tree).
void EraseEntry(FILE* out, int dirFd, const FileFindBuf& entry, ino_t listedIno);

} // namespace quibb
