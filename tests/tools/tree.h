// SPDX-License-Identifier: MIT
// Trees of real files for the tool tests, made in /tmp and removed afterwards.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

// A fresh directory under /tmp, removed with everything in it (however deep or locked).
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // The host path of a relative name ("sub/a.txt").
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

  private:
    std::string path_;
};

// 2021-03-04 13:05:00 UTC unless told otherwise; the tools run with TZ=UTC.
time_t Utc(int year, int month, int day, int hour = 13, int minute = 5);
constexpr const char* kDefaultStamp = "03/04/21";

void MakeDir(const std::string& path, time_t mtime = Utc(2021, 3, 4));
// A file of `size` bytes that takes no blocks (sparse).
void MakeFile(const std::string& path, uint64_t size = 0, time_t mtime = Utc(2021, 3, 4));
// A file holding `content`, with blocks allocated as the file system does.
void WriteFile(const std::string& path, const std::string& content, time_t mtime = Utc(2021, 3, 4));
void SetTimes(const std::string& path, time_t mtime, time_t atime);
// The DOS attributes in user.DOSATTRIB, in the text form ("0x22").
void SetDosAttrib(const std::string& path, const char* text);
bool Exists(const std::string& path);
// Removes a tree below `path` with descriptors only, so paths longer than PATH_MAX go too.
void RemoveTree(const std::string& path);
