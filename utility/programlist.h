// SPDX-License-Identifier: MIT
// The program list: up to 30 programs the user starts from the Programs submenu.
//
// Entries are kept in list order, a new one at the front; released entries wait in
// SpareEntries for reuse. Every operation takes AppState.HmtxPrograms.
#pragma once
#include <bit>
#include <cstdint>

#include "core/appstate.h"

constexpr int MaxPrograms = 30;

// The stored part of an entry: one 532-byte record of korvane.pgm, little-endian.
#pragma pack(push, 1)
struct ProgramRecord {
    char Title[65];
    char ProgramPath[181];
    char Parameters[81]; // a leading '?' asks for the parameters at each start
    char WorkDir[181];   // empty = none
    uint16_t
        SessionType; // 0 default, 1 OS/2 full screen, 2 OS/2 window, 3 PM, 4 DOS full, 7 DOS win
    uint16_t StartControl;
    int32_t ShowExisting;
    unsigned char Reserved[16];
};
#pragma pack(pop)
static_assert(sizeof(ProgramRecord) == 532);
static_assert(std::endian::native == std::endian::little, "korvane.pgm is stored little-endian");

constexpr uint16_t SSF_CONTROL_MINIMIZE = 0x0004;

struct ProgramEntry : ProgramRecord {
    uint32_t SessionId = 0; // the session last started from this entry; never stored
    ProgramEntry* Next = nullptr;
    ProgramEntry* Prev = nullptr;
};

// A record with every string terminated inside its field (stored records may lack it).
void TerminateStrings(ProgramRecord& record);
// Inserts a copy of the values at the front; returns the new entry.
ProgramEntry* AddProgram(const ProgramRecord& values);
// Unlinks an entry of the list and keeps it for reuse.
void RemoveProgram(ProgramEntry* entry);
// The entry at a 0-based index, or nullptr.
ProgramEntry* ProgramAt(unsigned index);
// Adds the ten default entries, so that the list shows "OS/2 Command" first.
void LoadDefaultPrograms();
// Empties the list and releases every entry, spare ones too (for a reset of the state).
void ClearPrograms();
