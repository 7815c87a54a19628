// SPDX-License-Identifier: MIT
// What the walking tools (QUIBB, TWINDLE) share beyond the platform's walker.
#pragma once
#include <string>
#include <vector>

namespace tools {

// The pattern is matched in every directory of a walk, so it must be a plain name pattern: a
// drive or a directory in it would collect another directory's entries under the wrong path.
bool IsNamePattern(const std::string& pattern);

// Says on standard error that `pattern` is no name pattern, and what the tool walks instead
// (the whole current drive, and which folder that is); returns the status of a usage error
// (2). `program` begins the message ("QUIBB").
int RefusePattern(const char* program, const std::string& pattern);

// The letters an all-drives walk goes through, in letter order: the mapped drives whose root
// exists, a drive whose root is that of an earlier letter left out (its files would be listed
// twice, and be twins of themselves).
std::vector<char> DistinctDrives();

} // namespace tools
