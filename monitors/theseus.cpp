// SPDX-License-Identifier: MIT
#include "monitors/theseus.h"

#include <string>

#include "core/appstate.h"
#include "monitors/configline.h"
#include "monitors/theseus0/theseus0.h"
#include "platform/modules.h"
#include "services/seams.h"

namespace {

// Keeps one process-wide link to a library loaded at run time and passes requests through it.
// LoadTheseus fills g_link in steps: driver line, module, five entry points, initialisation,
// handle. The two figure queries test the entry pointer they need, so without a link they return
// ERROR_INVALID_HANDLE instead of calling through null. Errors the library meets come back through
// TheseusError, which switches the feature off in AppState. UnloadTheseus terminates before it
// frees, and LoadTheseus can then start afresh.
struct TheseusLink {
    HMODULE module = 0;
    T2Initialize0Fn initialize = nullptr;
    T2Terminate0Fn terminate = nullptr;
    T2GetHandle0Fn getHandle = nullptr;
    T2FreeMemoryFn freeMemory = nullptr;
    T2AnalyzeSwapperFn analyzeSwapper = nullptr;
    uint32_t handle = 0;
};
TheseusLink g_link;

// Resetting the whole struct clears the entry pointers together with the module, so no call can
// reach a freed library. It does not terminate the library; UnloadTheseus does that first.
void Drop() {
    if (g_link.module)
        DosFreeModule(g_link.module);
    g_link = TheseusLink{};
}

} // namespace

int LoadTheseus() {
    std::string line;
    if (!FindConfigLine("DEVICE=", "Theseus", line))
        return 0;
    char failName[80] = "";
    HMODULE module = 0;
    if (DosLoadModule(failName, sizeof failName, "Theseus0", &module) != 0)
        return 0;
    // An earlier link ends only once the new load has succeeded, and before g_link is filled,
    // since Drop would clear the new values too.
    UnloadTheseus();
    g_link.module = module;

    struct Entry {
        const char* name;
        void** address;
        const char* failure;
    } entries[] = {
        {"T2Initialize0", reinterpret_cast<void**>(&g_link.initialize),
         "Theseus t2Initialize0 failed"},
        {"T2Terminate0", reinterpret_cast<void**>(&g_link.terminate), "Theseus t2Terminate failed"},
        {"T2GetHandle0", reinterpret_cast<void**>(&g_link.getHandle),
         "Theseus t2Gethandle0 failed"},
        {"T2FreeMemory", reinterpret_cast<void**>(&g_link.freeMemory),
         "Theseus t2FreeMemory failed"},
        {"T2AnalyzeSwapper", reinterpret_cast<void**>(&g_link.analyzeSwapper),
         "Theseus t2AnalyzeSwapper failed"},
    };
    for (const Entry& entry : entries) {
        APIRET rc = DosQueryProcAddr(g_link.module, 0, entry.name, entry.address);
        if (rc != 0) {
            MonitorShowError(0, rc, "%s", Cp437Text(entry.failure));
            Drop();
            return 0;
        }
    }

    // Starts as a failure, so a library that leaves status unwritten is not taken as ready.
    uint32_t status = 1;
    g_link.initialize(&status, TheseusError);
    if (status != 0) {
        MonitorShowError(0, 0, "Theseus t2Handle failed");
        Drop();
        return 0;
    }
    g_link.handle = g_link.getHandle(TheseusError);
    return 1;
}

void UnloadTheseus() {
    if (g_link.handle != 0 && g_link.terminate)
        g_link.terminate();
    Drop();
}

// This can run inside a library call, so it changes only AppState and leaves the module loaded.
void TheseusError(uint32_t, uint32_t a, uint32_t b, uint32_t c) {
    AppState.TheseusAvailable = 0;
    AppState.Settings.TheseusRam = 0;
    AppState.Settings.TheseusSwap = 0;
    MonitorShowError(0, 0,
                     "Theseus error: %lu/%lu/%lu.\nTHESEUS2.SYS device driver or\nTHESEUS0.DLL "
                     "file not found.",
                     static_cast<unsigned long>(a), static_cast<unsigned long>(b),
                     static_cast<unsigned long>(c));
}

uint32_t TheseusFreeMemory(uint64_t& freeBytes) {
    if (!g_link.freeMemory)
        return ERROR_INVALID_HANDLE;
    // The entry point has five more outputs; they are received here and discarded.
    uint32_t further[5] = {};
    return g_link.freeMemory(g_link.handle, &freeBytes, &further[0], &further[1], &further[2],
                             &further[3], &further[4]);
}

uint32_t TheseusAnalyzeSwap(uint32_t& first, uint32_t& second) {
    if (!g_link.analyzeSwapper)
        return ERROR_INVALID_HANDLE;
    ShowBusy(true);
    uint32_t rc = g_link.analyzeSwapper(g_link.handle, &first, &second);
    ShowBusy(false);
    return rc;
}

uint32_t TheseusHandle() {
    return g_link.handle;
}
