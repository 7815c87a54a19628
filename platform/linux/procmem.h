// SPDX-License-Identifier: MIT
// The memory and swap tables of /proc as text, for the system values to parse.
#pragma once
#include <string>

namespace host {

// /proc/meminfo whole, from one descriptor kept for the run; safe from any thread. False when
// unreadable.
bool ReadMeminfo(std::string& text);
// /proc/swaps whole (its header line first), the same way.
bool ReadSwaps(std::string& text);

} // namespace host
