// SPDX-License-Identifier: MIT
#include "platform/linux/procmem.h"

#include <mutex>

#include "platform/linux/sysread.h"

namespace host {

namespace {
// The kernel writes /proc/meminfo and /proc/swaps whole at every read from offset 0: each is
// read with one pread of a descriptor kept for the run. A text that fills the buffer is read
// again whole.
std::mutex gMeminfoLock;
KeptFile gMeminfo{"/proc/meminfo"};
std::mutex gSwapsLock;
KeptFile gSwaps{"/proc/swaps"};

bool ReadKeptWhole(std::mutex& lock, KeptFile& file, std::string& text) {
    char buf[8192];
    long n;
    {
        std::lock_guard<std::mutex> g(lock);
        n = ReadKept(file, buf, sizeof buf);
    }
    if (n < 0)
        return false;
    if (static_cast<size_t>(n) + 1 < sizeof buf) {
        text.assign(buf, static_cast<size_t>(n));
        return true;
    }
    return ReadWholeFile(file.path, text);
}
} // namespace

bool ReadMeminfo(std::string& text) {
    return ReadKeptWhole(gMeminfoLock, gMeminfo, text);
}

bool ReadSwaps(std::string& text) {
    return ReadKeptWhole(gSwapsLock, gSwaps, text);
}

} // namespace host
