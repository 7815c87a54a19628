// SPDX-License-Identifier: MIT
// A start directory of its own for each test: a temporary directory mapped as drive C: and
// made current, a fresh state record, and the seam's boxes, posts and paints recorded.
#pragma once
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "core/seam.h"
#include "pm/pmdef.h"
#include "temptree.h"

struct RecordedBox {
    HWND owner;
    std::string text;
    std::string title;
    uint32_t style;
};
struct RecordedPost {
    HWND window;
    uint32_t msg;
    MPARAM mp1;
};

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::string ReadFile(const std::string& name) const;
    void WriteFile(const std::string& name, const std::string& bytes) const;
    bool Exists(const std::string& name) const;
    long FileSize(const std::string& name) const;

    static std::vector<RecordedBox> boxes;
    static std::vector<RecordedPost> posts;
    static int paints;
    static uint32_t answer; // what every box answers

    std::optional<TempTree> tree_;
    std::string dir_; // tree_'s root
    std::string oldCwd_;
};
