// SPDX-License-Identifier: MIT
// korvane.pgm: the program list read at start-up from arbitrary bytes. The list stays within
// its 30 entries with terminated texts, and a file of whole sound records is written back
// with the same entries (the bytes behind a text's terminator are no part of it).
#include <cstring>
#include <string>
#include <utility>

#include "core/appstate.h"
#include "fuzz_files.h"
#include "platform/profile.h"
#include "shell/settings.h"
#include "utility/programlist.h"

namespace {

bool Terminated(const char* field, size_t size) {
    return memchr(field, 0, size) != nullptr;
}

bool Sound(const ProgramRecord& r) {
    return Terminated(r.Title, sizeof r.Title) && Terminated(r.ProgramPath, sizeof r.ProgramPath) &&
           Terminated(r.Parameters, sizeof r.Parameters) && Terminated(r.WorkDir, sizeof r.WorkDir);
}

// The record with every text field cleared behind its terminator.
ProgramRecord Meaning(ProgramRecord r) {
    for (auto [field, size] : {std::pair{r.Title, sizeof r.Title},
                               {r.ProgramPath, sizeof r.ProgramPath},
                               {r.Parameters, sizeof r.Parameters},
                               {r.WorkDir, sizeof r.WorkDir}}) {
        size_t n = strnlen(field, size);
        memset(field + n, 0, size - n);
    }
    return r;
}

bool SameEntries(const uint8_t* a, const std::string& b, size_t records) {
    if (b.size() != records * sizeof(ProgramRecord))
        return false;
    for (size_t k = 0; k < records; ++k) {
        ProgramRecord x, y;
        memcpy(&x, a + k * sizeof x, sizeof x);
        memcpy(&y, b.data() + k * sizeof y, sizeof y);
        x = Meaning(x);
        y = Meaning(y);
        if (memcmp(&x, &y, sizeof x) != 0)
            return false;
    }
    return true;
}

std::string ReadBack() {
    std::string out;
    FILE* f = fopen((fuzz::Dir() + "/korvane.pgm").c_str(), "rb");
    if (!f)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    fclose(f);
    return out;
}

void Load() {
    memcpy(AppState.StartDir, "C:\\", 4);
    AppState.ScreenCx = 1024;
    LoadSettings();
}

void Unload() {
    PrfCloseProfile(HINI(AppState.ProfileHandle));
    AppState.ProfileHandle = 0;
    ClearPrograms();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::MapDriveC();
    // A first start writes a profile of this release, under which the list file is read.
    Load();
    Unload();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RemoveFile("korvane.pgm.bad");
    fuzz::WriteFile("korvane.pgm", data, size);
    Load();
    unsigned count = 0;
    for (ProgramEntry* e = AppState.ProgramList; e; e = e->Next, ++count)
        if (!Sound(*e) || count > MaxPrograms)
            abort();
    if (count != AppState.ProgramCount || count == 0 || count > MaxPrograms)
        abort();

    size_t records = size / sizeof(ProgramRecord);
    bool whole = size % sizeof(ProgramRecord) == 0 && records > 0 && records <= MaxPrograms;
    for (size_t k = 0; whole && k < records; ++k) {
        ProgramRecord r;
        memcpy(&r, data + k * sizeof r, sizeof r);
        whole = Sound(r);
    }
    if (whole && !SameEntries(data, ReadBack(), records))
        abort(); // nothing of a sound list is lost or reordered by a start
    Unload();
    return 0;
}
