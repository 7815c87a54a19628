// SPDX-License-Identifier: MIT
// What the kernel has loaded and knows: its modules (/proc/modules) and the file system types
// it can mount (/proc/filesystems).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct KernelModule {
    std::string name;
    uint64_t sizeBytes = 0;
    uint32_t users = 0; // modules and holders that use it
};

// In /proc/modules order; empty when unreadable (a kernel without modules has no such file).
std::vector<KernelModule> ReadKernelModules();
// The modules of a /proc/modules text.
std::vector<KernelModule> ParseKernelModules(const std::string& text);
// The type names of /proc/filesystems ("ext4", "proc"), in its order; empty when unreadable.
std::vector<std::string> ReadFileSystemTypes();
// The type names of a /proc/filesystems text.
std::vector<std::string> ParseFileSystemTypes(const std::string& text);

} // namespace host
