// SPDX-License-Identifier: MIT
// The five entry points of the Theseus/2 library, as KORVANE finds them by name at run time.
// The free byte count is 64-bit: a 32-bit count wraps on machines with more than 4 GB free.
#pragma once
#include <cstdint>

extern "C" {
// Called by the library when it cannot serve a request; the first argument is not used.
using T2ErrorCallback = void (*)(uint32_t first, uint32_t a, uint32_t b, uint32_t c);

using T2Initialize0Fn = uint32_t (*)(uint32_t* status, T2ErrorCallback onError);
using T2GetHandle0Fn = uint32_t (*)(T2ErrorCallback onError);
using T2FreeMemoryFn = uint32_t (*)(uint32_t handle, uint64_t* freeBytes, uint32_t* totalKb,
                                    uint32_t* memFreeKb, uint32_t* buffersKb, uint32_t* cachedKb,
                                    uint32_t* swapTotalKb);
using T2AnalyzeSwapperFn = uint32_t (*)(uint32_t handle, uint32_t* totalPages, uint32_t* freePages);
using T2Terminate0Fn = void (*)();
}
