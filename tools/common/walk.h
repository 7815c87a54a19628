// The pieces of a directory walk that QUIBB and TWINDLE share.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// The OS/2 path that names exactly the entry `name` of the current directory, or "" when none
// can: "c:x" would name drive C, a name that begins with a backslash the root, and one that
// is both lettered and holds a backslash cannot be written at all.
std::string EntryPath(const std::string& name);

// The pattern is matched in every directory of a walk, so it must be a plain name pattern: a
// drive or a directory in it would collect another directory's entries under the wrong path.
bool IsNamePattern(const std::string& pattern);

// The subdirectories of the current directory that a walk enters, in the order the file system
// lists them: none whose name begins with a dot, none that is another file system's mount,
// none the search attribute `attribute` excludes. They are read whole before the first is
// entered, so a deep tree holds no open directory per level.
std::vector<std::string> Subdirectories(uint32_t attribute);

} // namespace tools
