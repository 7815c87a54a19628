// SPDX-License-Identifier: MIT
#include "testdirs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "korvane-sys-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void TempDir::Write(const std::string& rel, const std::string& content) const {
    fs::path p = fs::path(path_) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

void TempDir::Mkdir(const std::string& rel) const {
    fs::create_directories(fs::path(path_) / rel);
}

void TempDir::Remove(const std::string& rel) const {
    std::error_code ec;
    fs::remove_all(fs::path(path_) / rel, ec);
}
