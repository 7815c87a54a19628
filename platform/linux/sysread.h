// SPDX-License-Identifier: MIT
// Small readers for /proc and /sys files: one open, one read, no streams.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// Reads a whole file into out (replacing it). False when it cannot be opened or read.
bool ReadWholeFile(const char* path, std::string& out);
// Reads at most cap bytes into buf (terminated); returns the count, -1 on failure.
long ReadFileInto(const char* path, char* buf, size_t cap);
// The first line of a file without its line end; false when unreadable.
bool ReadFirstLine(const std::string& path, std::string& out);
// A decimal integer at the start of a file (after blanks); fallback when unreadable.
int64_t ReadFileInt(const std::string& path, int64_t fallback);

// The value in kB of "Key:" in /proc/meminfo text, in bytes; -1 when absent.
int64_t MeminfoBytes(std::string_view text, std::string_view key);
// Undoes the octal escapes (\040) the kernel writes into /proc/swaps and mountinfo names.
std::string UnescapeOctal(std::string_view s);
// Parses an unsigned decimal at p, advancing p past it.
uint64_t ParseU64(const char*& p);

// A /proc file opened once and read again from its start with one pread per call: the kernel
// makes such a file anew at every read from offset 0. Not for files longer than cap that must
// be read whole. Callers serialise their own use of one KeptFile.
struct KeptFile {
    const char* path;
    int fd = -1;
};
// At most cap - 1 bytes into buf (terminated); the count, -1 when the file cannot be read.
long ReadKept(KeptFile& file, char* buf, size_t cap);

} // namespace host
