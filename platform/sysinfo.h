// SPDX-License-Identifier: MIT
// System values (DosQuerySysInfo) and the memory and swap figures behind them.
//
// Every value carries its OS/2 meaning, answered with the Linux fact that means the same:
// up-time from CLOCK_BOOTTIME, memory from /proc/meminfo, swap from /proc/swaps. The OS/2 call
// returns 32-bit values; where a Linux figure does not fit (memory in bytes, the millisecond
// counter after 49.7 days), QuerySysInfo64 gives the full value.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

// Item numbers, as the OS/2 call numbers them (1 to 23).
constexpr uint32_t QSV_MAX_PATH_LENGTH = 1;   // PATH_MAX
constexpr uint32_t QSV_MAX_TEXT_SESSIONS = 2; // pseudo terminals the kernel allows (pty/max)
constexpr uint32_t QSV_MAX_PM_SESSIONS = 3;   // processes this user may run (RLIMIT_NPROC)
constexpr uint32_t QSV_MAX_VDM_SESSIONS = 4;  // 0: Linux runs no DOS sessions
constexpr uint32_t QSV_BOOT_DRIVE = 5;        // drive of "/" (1 = A:); C: when "/" is unmapped
constexpr uint32_t QSV_DYN_PRI_VARIATION = 6; // 1: the Linux scheduler varies priority itself
constexpr uint32_t QSV_MAXWAIT = 7;           // scheduler latency, whole seconds (at least 1)
constexpr uint32_t QSV_MIN_SLICE = 8;         // minimum time slice, ms (scheduler granularity)
constexpr uint32_t QSV_MAX_SLICE = 9;         // round-robin time slice, ms
constexpr uint32_t QSV_PAGE_SIZE = 10;        // bytes, as OS/2 reports it (4096)
constexpr uint32_t QSV_VERSION_MAJOR = 11;    // kernel version: 6 of 6.1.55
constexpr uint32_t QSV_VERSION_MINOR = 12;    // 1 of 6.1.55
constexpr uint32_t QSV_VERSION_REVISION = 13; // 55 of 6.1.55
constexpr uint32_t QSV_MS_COUNT = 14;         // ms since boot (CLOCK_BOOTTIME), wraps at 2^32
constexpr uint32_t QSV_TIME_LOW = 15;         // seconds since 1970, low dword
constexpr uint32_t QSV_TIME_HIGH = 16;        // seconds since 1970, high dword
constexpr uint32_t QSV_TOTPHYSMEM = 17;       // bytes: MemTotal
constexpr uint32_t QSV_TOTRESMEM = 18;        // bytes that never go to swap: kernel + locked
constexpr uint32_t QSV_TOTAVAILMEM = 19;      // bytes that can still be allocated: MemAvailable
constexpr uint32_t QSV_MAXPRMEM = 20;         // bytes one process may still allocate privately
constexpr uint32_t QSV_MAXSHMEM = 21;         // bytes one process may still allocate shared
constexpr uint32_t QSV_TIMER_INTERVAL = 22;   // timer tick in 0.1 ms units
constexpr uint32_t QSV_MAX_COMP_LENGTH = 23;  // NAME_MAX of the root file system
constexpr uint32_t QSV_MAX = 23;

// Items first..last into values[0..last-first]. bufferBytes is the size of values in bytes.
// ERROR_INVALID_PARAMETER for an item outside 1..QSV_MAX or first > last,
// ERROR_BUFFER_OVERFLOW when the buffer cannot hold the items. 32-bit values: memory figures
// above 4 GB read 0xFFFFFFFF (never a wrapped figure); QSV_MS_COUNT wraps as on OS/2.
APIRET DosQuerySysInfo(uint32_t first, uint32_t last, void* values, uint32_t bufferBytes);
// One item at full width: QSV_MS_COUNT without the wrap, memory figures in bytes, the time as
// one 64-bit count in QSV_TIME_LOW. Other items as DosQuerySysInfo gives them.
APIRET QuerySysInfo64(uint32_t item, uint64_t& value);

// /proc/meminfo, in bytes.
struct MemoryFigures {
    uint64_t total = 0;     // MemTotal
    uint64_t free = 0;      // MemFree
    uint64_t available = 0; // MemAvailable
    uint64_t resident = 0;  // SUnreclaim + KernelStack + PageTables + Unevictable
    uint64_t swapTotal = 0; // SwapTotal
    uint64_t swapFree = 0;  // SwapFree
};
APIRET QueryMemoryFigures(MemoryFigures& out);
// The figures of a /proc/meminfo text; a missing MemAvailable is estimated from MemFree,
// Cached and Buffers.
MemoryFigures ParseMemoryFigures(std::string_view meminfoText);

// One active swap area of /proc/swaps.
struct SwapArea {
    std::string hostPath; // "/swapfile", "/dev/sda3" (escapes of /proc/swaps undone)
    bool isFile = false;  // "file", else a partition
    uint64_t sizeBytes = 0;
    uint64_t usedBytes = 0;
    int priority = 0;
};
struct SwapFigures {
    std::vector<SwapArea> areas; // in /proc/swaps order (the kernel lists by priority)
    uint64_t totalBytes = 0;     // sum of the areas' sizes
    uint64_t usedBytes = 0;      // swap space in use: SwapTotal - SwapFree
};
// Areas and total from /proc/swaps, swap in use from /proc/meminfo.
APIRET QuerySwapFigures(SwapFigures& out);
// The areas of a /proc/swaps text (usedBytes = the areas' sum).
SwapFigures ParseSwapTable(const std::string& procSwapsText);

// The aggregate "cpu " line of /proc/stat, in clock ticks.
struct CpuTimes {
    uint64_t idle = 0;  // idle + iowait
    uint64_t total = 0; // every state except guest time (already inside user and nice)
};
// Parses the "cpu " line of a /proc/stat text; false when it is missing or malformed.
bool ParseCpuTimes(const char* statText, CpuTimes& out);
// /proc/stat now, through a descriptor kept open for the run (one pread a call), or the stat
// file of the /proc whose folder descriptor procRoot is; false when it cannot be read or parsed.
bool ReadCpuTimes(CpuTimes& out, int procRoot = -1);
