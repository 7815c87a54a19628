// SPDX-License-Identifier: MIT
// The six views of the process status window as text: titles, header lines and the rows of
// one snapshot, with no window. Titles and headers are code page 437; rows are what the list
// shows, UTF-8: columns separated by the vertical line (0xB3 in the code page), the name from
// the snapshot last, unchanged but for its case, as the locale shows it (a host string, never
// code page 437: undecodable bytes as U+FFFD, control characters visible).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/procstatus.h"

struct ViewOptions {
    bool hidePaths = false; // names without their paths
    bool hideSelf = false;  // no row for the program's own process
    PID ownPid = 0;
};

bool IsModulesView(uint16_t view);
// What the view's snapshot gathers.
uint32_t SnapshotFlags(uint16_t view);

std::string ViewTitle(uint16_t view, PID pid);
// handleWidth: the hex digits of the Shared Memory view's handle column (SharedMemoryHandleWidth).
std::string ViewHeader(uint16_t view, int handleWidth = 4);
// What a failed snapshot was doing, as the error box says it.
const char* ViewErrorText(uint16_t view);

const char* ProcessTypeName(uint32_t type, uint32_t moduleHandle);
const char* PriorityClassName(uint32_t priorityClass);
const char* ThreadStateName(uint32_t state);

// Hex digits of the widest process id the system hands out (at least 4): the width of the
// id columns, so that every id is shown whole.
int PidWidth();

// The id a row starts with (the hex digits before the first column line); 0 when none.
PID RowPid(const char* row);

// Load: each process's share of the time used since the previous snapshot (0 for all when
// both are the same snapshot).
void LoadRows(const ProcStatusBlock& current, const ProcStatusBlock& previous,
              const ViewOptions& options, std::vector<std::string>& rows);
void SummaryRows(const ProcStatusBlock& current, const ViewOptions& options,
                 std::vector<std::string>& rows);
// False (and no rows) when the process is not in the snapshot.
bool ThreadRows(const ProcStatusBlock& current, PID pid, std::vector<std::string>& rows);
void ModuleRows(const ProcStatusBlock& current, uint16_t view, bool hidePaths,
                std::vector<std::string>& rows);
void SemaphoreRows(const ProcStatusBlock& current, bool hidePaths, std::vector<std::string>& rows);
// The hex digits of the widest shared memory handle in the snapshot (at least 4): a POSIX
// object's handle is its inode number, often six digits or more.
int SharedMemoryHandleWidth(const ProcStatusBlock& current);
void SharedMemoryRows(const ProcStatusBlock& current, std::vector<std::string>& rows);
