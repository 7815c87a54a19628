// One listed entry: its line and, with /E, its erasure.
#pragma once
#include <cstdio>
#include <string>

#include "platform/find.h"

namespace quibb {

// The OS/2 path that names exactly the entry `name` of the current directory, or "" when none
// can: "c:x" would name drive C, a name that begins with a backslash the root, and one that
// is both lettered and holds a backslash cannot be written at all.
std::string EntryPath(const std::string& name);

void PrintEntry(FILE* out, char drive, const std::string& path, const FileFindBuf& entry);
// Erases a listed file (directories stay), by its name in the current directory.
void EraseEntry(FILE* out, const FileFindBuf& entry);

} // namespace quibb
