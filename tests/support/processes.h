// SPDX-License-Identifier: MIT
// Small helpers of the tests that run children: the probe's output, waiting (briefly) for a
// child to do its part, mount namespaces and programs run without a shell.
#pragma once
#include "../scoped_env.h"
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Polls every 5 ms until the condition holds or `ms` milliseconds have passed.
bool WaitUntil(const std::function<bool()>& condition, int ms = 5000);
// The lines of a file (without line ends); empty when it cannot be read.
std::vector<std::string> ReadLines(const std::string& path);
// Waits for the probe's output file and returns its lines: working directory, then arguments.
std::vector<std::string> ProbeOutput(const std::string& path);
// The path with symbolic links resolved, as getcwd reports it.
std::string RealPath(const std::string& path);
void WriteText(const std::string& path, const std::string& text);

// Runs `body` in a child with a mount namespace of its own, unprivileged through a user
// namespace unless `realRoot` asks for the machine's own root rights (to mount a block
// device). Its result is the child's exit code, -1 when no such namespace can be had here.
int InMountNamespace(const std::function<int()>& body, bool realRoot = false);
// Runs a program (looked up on PATH, no shell) and returns its exit code, -1 when it could
// not be run.
int RunProgram(const std::vector<std::string>& argv);
