// SPDX-License-Identifier: MIT
// FAT images made by mkfs.fat for the information tests, with the figures mkfs.fat reports
// having written (its verbose output), so the readers are checked against the maker.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct FatImage {
    std::string path;
    unsigned heads = 0, sectorsPerTrack = 0, hiddenSectors = 0, mediaDescriptor = 0;
    unsigned totalSectors = 0; // the whole count, whichever field holds it
    unsigned fatCount = 0, fatBits = 0, sectorsPerCluster = 0, sectorsPerFat = 0;
    unsigned reservedSectors = 0, rootEntries = 0;
    uint32_t serial = 0;
    std::string label; // "" when mkfs.fat wrote none
};

enum class Made {
    Ok,
    NoTool, // mkfs.fat is not installed: the test is skipped
    Failed, // it ran and refused, or its report lacks a figure: the test fails
};

// Runs `mkfs.fat -v args... -C path kb`, with the reason in error when it is not Ok.
Made MakeFatImage(const std::string& path, unsigned kb, const std::vector<std::string>& args,
                  FatImage& out, std::string& error);
