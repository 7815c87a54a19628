// SPDX-License-Identifier: MIT
// The Fast Find search record: the criteria the Find window collects, the settings a search
// runs with, the running totals, and the two seams through which results reach the window.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fileinfo.h"

// Results of a search besides 0 (finished or stopped) and an OS/2 error code.
constexpr int32_t FindListFull = -1;

// The most lines the Find list takes: the search offers no line beyond it and ends with
// FindListFull ("Too many files"), as it does when the line sink answers that the list has no
// memory left. Half a million lines is far more than a person reads, and well within what a
// list widget holds (about 100 MB at the most).
constexpr uint32_t FindListCapacity = 500000;

// AttrFilter: the OS/2 attribute bits (FILE_READONLY ... FILE_ARCHIVED) a listed entry must
// have.
constexpr int32_t FindAttrMask =
    FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;

// FindFilters: program-type and open-file filters.
constexpr int32_t FindOs2Win = 0x01;
constexpr int32_t Find32Bit = 0x02;
constexpr int32_t FindDos = 0x04;
constexpr int32_t FindOpened = 0x08;

// FindView: the list columns, in their fixed order, and the name case.
constexpr int32_t ViewLineNumbers = 0x01;
constexpr int32_t ViewAttributes = 0x02;
constexpr int32_t ViewLastWrite = 0x04;
constexpr int32_t ViewLastAccess = 0x08;
constexpr int32_t ViewSize = 0x10;
constexpr int32_t ViewSlack = 0x20;
constexpr int32_t ViewEas = 0x40;
constexpr int32_t ViewLowerCase = 0x80;
constexpr int32_t ViewUpperCase = 0x100;

// Where a listed entry lies on the host: the drive's root as the search opened it, the route
// below it (the directories' names and the entry's own name last, exact bytes, joined by '/',
// which no name holds) and the inode its listing gave. The OS/2 path cannot stand in for it: a
// name may hold a backslash, so "D:\A\B" may be the entry "A\B" or "B" inside "A".
struct FindHostEntry {
    std::string_view root;
    std::string_view route;
    uint64_t ino = 0;
};

// Receives one finished line, on the search thread, and returns once the list has taken it:
// 0, or FindListFull when the list has no room left for it. `path` is the entry's full OS/2
// path exactly as the file system spells it (the line shows it case-folded when FindView
// says so), for showing; `host` is where the entry is, for acting on it later.
using FindLineSink =
    std::function<int(const std::string& line, const std::string& path, const FindHostEntry& host)>;
// Receives the result once the walk has ended (the UM_FINDDONE of the window), on the search
// thread, as its last act.
using FindDoneSink = std::function<void(int32_t result)>;

// One record per program run, created by the Find window the first time it opens and kept to
// the end, so the criteria survive closing and reopening the window.
struct FindRecord {
    FindLineSink Lines;             // the Find list
    FindDoneSink Done;              // the Find window
    char Drive = 0;                 // drive letter to search
    std::string CurrentName = "\\"; // the directory entered last (one component; "\\" = root)
    char Pattern[65] = "*.exe";
    int32_t AttrFilter = 0;
    uint16_t LastWriteDays = 0;  // minimum age of the last write; 0 = off
    uint16_t LastAccessDays = 0; // minimum age of the last access; 0 = off
    uint16_t MinSizeKb = 0;      // minimum size in units of 1024 bytes; 0 = off

    // The settings the search runs with, copied from AppState when it is prepared, so the
    // search thread reads nothing that another thread writes.
    int32_t FindFilters = 0;
    int32_t FindView = 0xD6;
    int32_t IdleTimeFinds = 0;
    uint16_t DayNumber = 0; // today's day number

    // Totals, zeroed when a search is prepared; written by the search thread and read by the
    // window after the done sink has run. Byte sums are 64-bit: a drive of today overruns 32.
    uint32_t DirCount = 0;  // subdirectories entered
    uint32_t FileCount = 0; // entries listed
    uint64_t EaBytes = 0;
    uint64_t AllocBytes = 0;
    uint64_t FileBytes = 0;
    // Allocated bytes beyond the size, summed per entry (0 for a sparse or inline file, whose
    // allocation falls short of its size), so the slack total never wraps.
    uint64_t SlackBytes = 0;
    // The directories the walk could not open for lack of rights (OS/2 paths, exact bytes),
    // in walk order; written like the totals.
    std::vector<std::string> SkippedDirs;

    // 1 while a search runs; only the window writes it (0 asks the search to stop).
    std::atomic<int> SearchRunning{0};
};
