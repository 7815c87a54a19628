// SPDX-License-Identifier: MIT
// The head of /proc/stat (its first line, the whole system's processor times), read often.
#pragma once
#include <cstddef>

namespace host {

// At most cap - 1 bytes of the start of /proc/stat into buf (terminated), from one descriptor
// kept open for the program's life; safe from any thread. The count, or -1 when unreadable.
long ReadStatHead(char* buf, size_t cap);
// The same from the stat file of another /proc (a descriptor of its folder: a test's fixture
// or a container's), opened for this one read.
long ReadStatHeadAt(int procRoot, char* buf, size_t cap);

} // namespace host
