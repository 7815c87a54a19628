// SPDX-License-Identifier: MIT
// The processor as /proc/cpuinfo describes it: the fields of its first processor's block.
#pragma once
#include <string>

namespace host {

// /proc/cpuinfo whole; false when unreadable.
bool ReadCpuinfo(std::string& text);
// The value of `key` ("cpu family", "flags", "fpu") in the first processor's block of a
// /proc/cpuinfo text, blanks around it dropped; false when that block has no such key.
bool CpuinfoValue(const std::string& text, const char* key, std::string& value);

} // namespace host
