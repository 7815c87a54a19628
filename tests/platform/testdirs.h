// SPDX-License-Identifier: MIT
// Temporary directories and files for the tests, removed again at the end.
#pragma once
#include "../scoped_env.h"
#include <string>

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // Writes a file below the directory, creating its parent directories.
    void Write(const std::string& rel, const std::string& content) const;
    void Mkdir(const std::string& rel) const;
    void Remove(const std::string& rel) const;

  private:
    std::string path_;
};
