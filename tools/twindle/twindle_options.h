// SPDX-License-Identifier: MIT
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

enum class ParseOutcome { Continue, UsagePrinted };

// Handles one argument: a switch, "?" (usage), or the pattern. /I lowers the calling thread to
// the idle-time class at once.
ParseOutcome ParseSwitch(const char* arg, TwindleOptions& options);

} // namespace twindle
