// SPDX-License-Identifier: MIT
// Files of the tool tests with the dates and attributes the tools show, in trees made by
// TempTree (tests/support).
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include "filetree.h"
#include "temptree.h"

// 2021-03-04 13:05:00 UTC unless told otherwise; the tools run with TZ=UTC.
time_t Utc(int year, int month, int day, int hour = 13, int minute = 5);
constexpr const char* kDefaultStamp = "03/04/21";

// A directory (tests/support/filetree.h) dated as the tools' listings expect.
void MakeDatedDir(const std::string& path, time_t mtime = Utc(2021, 3, 4));
// A file of `size` bytes that takes no blocks (sparse).
void MakeFile(const std::string& path, uint64_t size = 0, time_t mtime = Utc(2021, 3, 4));
// A file holding `content`, with blocks allocated as the file system does.
void WriteFile(const std::string& path, const std::string& content, time_t mtime = Utc(2021, 3, 4));
// The DOS attributes in user.DOSATTRIB, in the text form ("0x22").
void SetDosAttrib(const std::string& path, const char* text);
bool Exists(const std::string& path);
// A chain of `depth` directories named `part` below the drive root `root` (made through
// descriptors, so it may go past PATH_MAX) with an empty file `name` at its bottom dated as
// MakeFile dates; the chain's path as the tools show it ("C:\\part\\part...").
std::string MakeDeepFile(const std::string& root, const std::string& part, int depth,
                         const std::string& name);
