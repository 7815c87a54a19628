// TWINDLE's settings from the command line.
#pragma once
#include <string>

namespace twindle {

struct TwindleOptions {
    std::string pattern = "*";
    bool sameSize = false;
    bool sameDate = false;
    bool allDrives = false;
};

// The pattern is matched in every directory of the walk, so it must be a plain name pattern: a
// drive or a directory in it would collect another directory's files under the wrong path.
bool IsNamePattern(const std::string& pattern);

enum class ParseOutcome { Continue, UsagePrinted };

// Handles one argument: a switch, "?" (usage), or the pattern. /I lowers the calling thread to
// the idle-time class at once.
ParseOutcome ParseSwitch(const char* arg, TwindleOptions& options);

} // namespace twindle
