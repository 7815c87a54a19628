// SPDX-License-Identifier: MIT
// Small fixtures for the monitor tests: a temporary directory, files in it, environment
// variables set for one test, and a fresh state record.
#pragma once
#include "../scoped_env.h"
#include <string>
#include <vector>

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

  private:
    std::string path_;
};

// Writes a file, making its directories first.
void WriteFile(const std::string& path, const std::string& content);
// A file of `size` bytes that takes no blocks.
void MakeSparseFile(const std::string& path, unsigned long long size);

// The state record at its process-start values, with every monitor off.
void FreshState();

// Messages the monitors hand to the message sink while one of these lives.
struct CapturedMessage {
    unsigned rc;
    std::string text;
};
class MessageCapture {
  public:
    MessageCapture();
    ~MessageCapture();
    const std::vector<CapturedMessage>& messages() const;
};
