// SPDX-License-Identifier: MIT
// Directories and dates in the trees the tests make (under TempTree): the one MakeDir and the
// one SetTimes of the tests, so a directory is made alike everywhere.
#pragma once
#include <ctime>
#include <string>
#include <sys/types.h>

// A directory with exactly `mode` (the umask left out); a failure fails the test.
void MakeDir(const std::string& path, mode_t mode = 0755);
// Both dates of a path (a link itself, not what it leads to).
void SetTimes(const std::string& path, time_t mtime, time_t atime);
