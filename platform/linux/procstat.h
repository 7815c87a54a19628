// SPDX-License-Identifier: MIT
// The head of /proc/stat (its first line, the whole system's processor times), read often.
#pragma once
#include <cstddef>

namespace host {

// At most cap - 1 bytes of the start of /proc/stat into buf (terminated), from one descriptor
// kept open for the program's life; safe from any thread. The count, or -1 when unreadable.
long ReadStatHead(char* buf, size_t cap);

} // namespace host
