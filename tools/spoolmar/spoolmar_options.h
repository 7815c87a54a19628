// SPDX-License-Identifier: MIT
// SPOOLMAR's command line: the queue name, the computer and the action.
#pragma once
#include <string>

enum class SpoolAction { Information, Hold, Release, Purge, Delete };

struct SpoolOptions {
    std::string queueName = "ALL"; // "ALL" in any case: every queue
    bool haveComputer = false;     // /C given (its name may be empty: the default server)
    std::string computer;
    SpoolAction action = SpoolAction::Information;
};

// Takes one argument into options. False when it asks for the usage text ("?...").
bool ParseSwitch(const char* arg, SpoolOptions& options);

// The usage text, printed for an argument beginning with "?".
extern const char* const SpoolUsage;
