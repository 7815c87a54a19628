// What the walking tools (QUIBB, TWINDLE) share beyond the platform's walker.
#pragma once
#include <string>

namespace tools {

// The pattern is matched in every directory of a walk, so it must be a plain name pattern: a
// drive or a directory in it would collect another directory's entries under the wrong path.
bool IsNamePattern(const std::string& pattern);

} // namespace tools
