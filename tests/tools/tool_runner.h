// SPDX-License-Identifier: MIT
// Runs a built tool as a child process, the way a user would from a shell, and captures what
// it prints.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

struct ToolCall {
    std::string program;           // full path of the executable
    std::vector<std::string> args; // argv[1..]
    std::string cwd;               // working directory of the child
    std::string drives;            // KORVANE_DRIVES for the child; empty leaves it unset
    std::string input;             // standard input; closed after it
    bool unprivileged = false;     // run as uid/gid 65534 without supplementary groups
    std::string outputFile;        // standard output goes there instead ("/dev/full")
};

struct ToolResult {
    std::string out;
    std::string err;
    int exitCode = -1; // -1 when the child did not exit normally
    int signal = 0;
};

ToolResult RunTool(const ToolCall& call);

// The path of a built tool ("quibb", "stopko", "twindle").
std::string ToolPath(const char* name);

// True when a child can be run as uid 65534 and reach the built tools.
bool CanRunUnprivileged();

constexpr uid_t kNobody = 65534;
