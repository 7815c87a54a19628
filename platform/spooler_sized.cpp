// SPDX-License-Identifier: MIT
#include "platform/spooler_sized.h"

// Room is counted in whole max_align_t units: with 16-byte units, 100 bytes make (100 + 15) / 16 =
// 7 units, while size_ stays at the 100 asked for. Reserve(0) on an empty buffer still allocates
// one unit, so Data() is then not null.
void SpoolBuffer::Reserve(uint32_t bytes) {
    if (bytes <= size_ && storage_)
        return;
    const size_t n = (size_t(bytes) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    storage_.reset(new std::max_align_t[n ? n : 1]);
    size_ = bytes;
}

APIRET SizedEnumQueue(const char* computer, SpoolBuffer& buffer, uint32_t* count, uint32_t* total) {
    uint32_t returned = 0, all = 0;
    // Both counts are captured by reference, so after a retry they hold what the latest call
    // wrote.
    const APIRET rc = SizedCall(buffer, [&](void* data, uint32_t size, uint32_t* needed) {
        return SplEnumQueue(computer, 6, data, size, &returned, &all, needed, nullptr);
    });
    if (count)
        *count = returned;
    if (total)
        *total = all;
    return rc;
}

APIRET SizedQueryDevice(const char* computer, const char* printer, SpoolBuffer& buffer) {
    return SizedCall(buffer, [&](void* data, uint32_t size, uint32_t* needed) {
        return SplQueryDevice(computer, printer, 3, data, size, needed);
    });
}
