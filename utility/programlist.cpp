// SPDX-License-Identifier: MIT
#include "utility/programlist.h"

#include <cstring>
#include <mutex>

namespace {

// Keeps the program list as a doubly linked chain in AppState, with removed entries parked on a
// spare chain. AddProgram draws on the spares before it allocates, RemoveProgram returns entries
// to them, and ClearPrograms frees both chains. The functions that touch the chains lock
// HmtxPrograms themselves, and std::mutex is not recursive, so a caller must not already hold it.
ProgramRecord MakeRecord(const char* title, const char* path, const char* params,
                         const char* workDir) {
    ProgramRecord r{};
    CopyText(r.Title, sizeof r.Title, title);
    CopyText(r.ProgramPath, sizeof r.ProgramPath, path);
    CopyText(r.Parameters, sizeof r.Parameters, params);
    CopyText(r.WorkDir, sizeof r.WorkDir, workDir);
    r.SessionType = 0;
    r.StartControl = 0;
    r.ShowExisting = 1;
    return r;
}

// Overwrites the last byte whatever it holds: a Title filling all 65 bytes keeps 64 characters,
// while a shorter terminated one is unchanged.
void Terminate(char* field, size_t size) {
    field[size - 1] = 0;
}

} // namespace

void TerminateStrings(ProgramRecord& r) {
    Terminate(r.Title, sizeof r.Title);
    Terminate(r.ProgramPath, sizeof r.ProgramPath);
    Terminate(r.Parameters, sizeof r.Parameters);
    Terminate(r.WorkDir, sizeof r.WorkDir);
}

ProgramEntry* AddProgram(const ProgramRecord& values) {
    std::lock_guard<std::mutex> g(AppState.HmtxPrograms);
    ProgramEntry* e = AppState.SpareEntries;
    if (e)
        AppState.SpareEntries = e->Next;
    else
        e = new ProgramEntry;
    // Assigns the stored part only. The links and SessionId are set separately below, since a
    // reused entry still carries its old ones.
    static_cast<ProgramRecord&>(*e) = values;
    TerminateStrings(*e);
    e->SessionId = 0;
    e->Prev = nullptr;
    e->Next = AppState.ProgramList;
    if (e->Next)
        e->Next->Prev = e;
    AppState.ProgramList = e;
    ++AppState.ProgramCount;
    return e;
}

void RemoveProgram(ProgramEntry* entry) {
    if (!entry)
        return;
    std::lock_guard<std::mutex> g(AppState.HmtxPrograms);
    bool linked = false;
    // An entry not in the list, such as one already removed, is ignored; unlinking it again would
    // damage the chains and the count.
    for (ProgramEntry* e = AppState.ProgramList; e; e = e->Next)
        linked = linked || e == entry;
    if (!linked)
        return;
    if (entry->Prev)
        entry->Prev->Next = entry->Next;
    else
        AppState.ProgramList = entry->Next;
    if (entry->Next)
        entry->Next->Prev = entry->Prev;
    entry->Prev = nullptr;
    entry->Next = AppState.SpareEntries;
    AppState.SpareEntries = entry;
    --AppState.ProgramCount;
}

ProgramEntry* ProgramAt(unsigned index) {
    std::lock_guard<std::mutex> g(AppState.HmtxPrograms);
    ProgramEntry* e = AppState.ProgramList;
    // Index 2 takes two steps; an index past the end stops at nullptr.
    while (e && index--)
        e = e->Next;
    return e;
}

void LoadDefaultPrograms() {
    static const char* const Defaults[10][4] = {
        {"OS/2 Window", "Cmd.EXE", "/k ", "C:\\"},   {"Vaultkeep (tm)", "VaultKp.EXE", "", ""},
        {"Fixed Disk", "FDiskPM.EXE", "", ""},       {"System Log", "SysLogPM.EXE", "", ""},
        {"System Level", "SysLevel.EXE", "", ""},    {"Clip Viewer", "ClipOS2.EXE", "", ""},
        {"Icon Editor", "IconEdit.EXE", "", ""},     {"System Editor", "e.exe", "", ""},
        {"OS/2 Cmd Ref.", "View.EXE", "CmdRef", ""}, {"OS/2 Command", "Cmd.EXE", "?/k ", "C:\\"},
    };
    // Each entry goes in front of the last, so the list shows the table in reverse.
    for (const auto& d : Defaults)
        AddProgram(MakeRecord(d[0], d[1], d[2], d[3]));
}

void ClearPrograms() {
    std::lock_guard<std::mutex> g(AppState.HmtxPrograms);
    // The loop walks copies of the two heads, so AppState's own pointers must be reset afterwards.
    for (ProgramEntry* list : {AppState.ProgramList, AppState.SpareEntries}) {
        while (list) {
            ProgramEntry* next = list->Next;
            delete list;
            list = next;
        }
    }
    AppState.ProgramList = nullptr;
    AppState.SpareEntries = nullptr;
    AppState.ProgramCount = 0;
}
