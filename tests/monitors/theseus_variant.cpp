// SPDX-License-Identifier: MIT
// A Theseus0 stand-in that lacks one entry point (OMIT_<name>) or fails its initialisation
// (INIT_FAILS), for the messages of the link.
#include <cstdint>

#include "monitors/theseus0/theseus0.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

#ifndef OMIT_T2Initialize0
EXPORT uint32_t T2Initialize0(uint32_t* status, T2ErrorCallback) {
#ifdef INIT_FAILS
    *status = 7;
#else
    *status = 0;
#endif
    return *status;
}
#endif
#ifndef OMIT_T2Terminate0
EXPORT void T2Terminate0() {}
#endif
#ifndef OMIT_T2GetHandle0
EXPORT uint32_t T2GetHandle0(T2ErrorCallback) {
    return 1;
}
#endif
#ifndef OMIT_T2FreeMemory
EXPORT uint32_t T2FreeMemory(uint32_t, uint64_t* freeBytes, uint32_t*, uint32_t*, uint32_t*,
                             uint32_t*, uint32_t*) {
    *freeBytes = 1;
    return 0;
}
#endif
#ifndef OMIT_T2AnalyzeSwapper
EXPORT uint32_t T2AnalyzeSwapper(uint32_t, uint32_t*, uint32_t* second) {
    *second = 1;
    return 0;
}
#endif
