// SPDX-License-Identifier: MIT
// Theseus0 for Linux: answers the five entry points from /proc/meminfo. Free memory is what
// the kernel can still hand out without swapping (MemAvailable); the swap file's free room is
// the free swap space, in pages of 4096 bytes.
#include "monitors/theseus0/theseus0.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define T2_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr uint32_t HandleValue = 0x54320001; // what T2GetHandle0 hands out
constexpr uint32_t ErrBadHandle = 1;         // error callback codes: what failed,
constexpr uint32_t ErrMeminfo = 2;           // then errno or the handle passed

T2ErrorCallback g_onError = nullptr;
bool g_ready = false;

struct MemInfo {
    uint64_t totalKb = 0, freeKb = 0, availableKb = 0, buffersKb = 0, cachedKb = 0;
    uint64_t swapTotalKb = 0, swapFreeKb = 0;
};

const char* MeminfoPath() {
    const char* path = std::getenv("THESEUS0_MEMINFO"); // lets a test lay a fixture file
    return path && *path ? path : "/proc/meminfo";
}

bool ReadMemInfo(MemInfo& m) {
    FILE* f = std::fopen(MeminfoPath(), "re");
    if (!f)
        return false;
    struct Field {
        const char* name;
        uint64_t* value;
    } fields[] = {{"MemTotal:", &m.totalKb},         {"MemFree:", &m.freeKb},
                  {"MemAvailable:", &m.availableKb}, {"Buffers:", &m.buffersKb},
                  {"Cached:", &m.cachedKb},          {"SwapTotal:", &m.swapTotalKb},
                  {"SwapFree:", &m.swapFreeKb}};
    bool haveAvailable = false, haveTotal = false;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        for (Field& field : fields) {
            size_t n = std::strlen(field.name);
            if (std::strncmp(line, field.name, n) == 0) {
                *field.value = std::strtoull(line + n, nullptr, 10);
                haveAvailable |= field.value == &m.availableKb;
                haveTotal |= field.value == &m.totalKb;
            }
        }
    }
    std::fclose(f);
    return haveAvailable && haveTotal;
}

uint32_t Clamp32(uint64_t v) {
    return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

void Fail(uint32_t what, uint32_t detail) {
    if (g_onError)
        g_onError(0, what, detail, 0);
}

// Reads the figures for a call with a handle; reports a bad handle or a lost meminfo.
bool Serve(uint32_t handle, MemInfo& m) {
    if (!g_ready || handle != HandleValue) {
        Fail(ErrBadHandle, handle);
        return false;
    }
    if (!ReadMemInfo(m)) {
        Fail(ErrMeminfo, static_cast<uint32_t>(errno));
        return false;
    }
    return true;
}

} // namespace

T2_EXPORT uint32_t T2Initialize0(uint32_t* status, T2ErrorCallback onError) {
    g_onError = onError;
    MemInfo m;
    g_ready = ReadMemInfo(m);
    if (status)
        *status = g_ready ? 0 : ErrMeminfo;
    return g_ready ? 0 : ErrMeminfo;
}

T2_EXPORT uint32_t T2GetHandle0(T2ErrorCallback onError) {
    g_onError = onError;
    return g_ready ? HandleValue : 0;
}

T2_EXPORT uint32_t T2FreeMemory(uint32_t handle, uint64_t* freeBytes, uint32_t* totalKb,
                                uint32_t* memFreeKb, uint32_t* buffersKb, uint32_t* cachedKb,
                                uint32_t* swapTotalKb) {
    MemInfo m;
    if (!Serve(handle, m))
        return ErrMeminfo;
    if (freeBytes)
        *freeBytes = m.availableKb * 1024u;
    uint32_t* outs[] = {totalKb, memFreeKb, buffersKb, cachedKb, swapTotalKb};
    uint64_t values[] = {m.totalKb, m.freeKb, m.buffersKb, m.cachedKb, m.swapTotalKb};
    for (int i = 0; i < 5; ++i)
        if (outs[i])
            *outs[i] = Clamp32(values[i]);
    return 0;
}

T2_EXPORT uint32_t T2AnalyzeSwapper(uint32_t handle, uint32_t* totalPages, uint32_t* freePages) {
    MemInfo m;
    if (!Serve(handle, m))
        return ErrMeminfo;
    if (totalPages)
        *totalPages = Clamp32(m.swapTotalKb / 4);
    if (freePages)
        *freePages = Clamp32(m.swapFreeKb / 4);
    return 0;
}

T2_EXPORT void T2Terminate0() {
    g_ready = false;
    g_onError = nullptr;
}
