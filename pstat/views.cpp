// SPDX-License-Identifier: MIT
#include "pstat/views.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "listwin/listtext.h"
#include "platform/codepage.h"
#include "platform/linux/procpid.h"
#include "pstat/resource.h"

namespace {

// Turns one snapshot block into the text of a view. Each row builder clears its output, walks the
// block's records, prints the fixed columns with "|" as a placeholder, and passes them with the
// name to AddRow, which makes the UTF-8 row. ViewHeader repeats the same column widths, so the two
// have to change together. RowPid goes the other way and reads the id back out of a finished row.
constexpr char ColumnEnd = '|';
constexpr char VerticalLine = static_cast<char>(0xB3);
constexpr char ActivityMark = static_cast<char>(0x10); // a right-pointing triangle
constexpr int BlockIdWidth = 12;                       // a user-space address (a futex) in hex

using ull = unsigned long long;

// The columns (code page 437, "|" between them) become the row with the name behind them.
void AddRow(std::vector<std::string>& rows, char* columns, const std::string& name = {}) {
    // The separators are swapped before the conversion, since 0xB3 is the line's code page 437
    // byte. The name joins afterwards, so a "|" inside it stays and its bytes are never read as
    // code page 437.
    ReplaceChar(columns, ColumnEnd, VerticalLine);
    std::string row = Cp437ToUtf8(columns);
    row += HostTextForDisplay(name);
    rows.push_back(std::move(row));
}

// Lowers ASCII letters only. The bytes of a UTF-8 name above 0x7F match no range here and pass
// through whole, whatever the locale.
std::string Lowered(const char* name) {
    std::string s(name);
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return s;
}

std::string ShownName(const char* name, bool cut) {
    return Lowered(cut ? FileNamePart(name) : name);
}

// A kernel thread's name ("[kworker/0:1]") is no path, and is never cut.
std::string ProcessName(const ProcStatusBlock& b, const QsProcess* p, bool hidePaths) {
    const QsModule* m = QsFindModule(b, p->moduleHandle);
    if (!m || p->moduleHandle == 0)
        return "Zombie";
    return ShownName(QsModuleName(b, m), hidePaths && m->kind != QS_MOD_TASK);
}

uint64_t TotalTime(const QsProcess* p) {
    return p->userTimeMs + p->sysTimeMs;
}

// Whole percent, rounded down and capped at 99, so a full share never needs a third digit: 5 of 8
// gives 500 / 8 = 62, and 40 of 40 gives 100, shown as 99. A zero whole returns 0 before the
// division.
unsigned Share(uint64_t part, uint64_t whole) {
    if (whole == 0)
        return 0;
    uint64_t pct = part * 100 / whole;
    return pct >= 100 ? 99 : unsigned(pct);
}

bool Active(const ProcStatusBlock& b, const QsProcess* p) {
    const QsThread* t = QsThreads(b, p);
    for (uint32_t i = 0; t && i < p->threadCount; ++i)
        if (t[i].state == TS_READY || t[i].state == TS_RUNNING)
            return true;
    return false;
}

uint32_t ModuleKindOf(uint16_t view) {
    switch (view) {
    case IDM_MODULEDLLS:
        return QS_MOD_SHARED;
    case IDM_MODULEDRIVERS:
        return QS_MOD_KERNEL;
    default:
        return QS_MOD_FILESYSTEM;
    }
}

} // namespace

// Holds only while the three module commands keep consecutive ids, now 5704 to 5706; IDM_MODULES
// itself, 5703, is the submenu and gives false.
bool IsModulesView(uint16_t view) {
    return view >= IDM_MODULEDLLS && view <= IDM_MODULEFILESYS;
}

// Has to gather what the view's row builder reads: Load needs thread records, for instance,
// because Active looks through them.
uint32_t SnapshotFlags(uint16_t view) {
    switch (view) {
    case IDM_PSTATLOAD:
        return QS_PROCESS | QS_THREAD;
    case IDM_PSTATSUMMARY:
        return QS_PROCESS | QS_MTE | QS_SEMAPHORE | QS_SHMEMORY;
    case IDM_THREADS:
        return QS_PROCESS | QS_THREAD | QS_THREAD_WAIT;
    case IDM_SEMAPHORES:
        return QS_PROCESS | QS_SEMAPHORE;
    case IDM_SHAREDMEM:
        return QS_PROCESS | QS_SHMEMORY;
    default:
        return QS_PROCESS | QS_MTE;
    }
}

std::string ViewTitle(uint16_t view, PID pid) {
    switch (view) {
    case IDM_PSTATLOAD:
        return "Korvane PStat Load";
    case IDM_PSTATSUMMARY:
        return "Korvane PStat Summary";
    case IDM_THREADS: {
        char text[64];
        snprintf(text, sizeof text, "Korvane Thread Status (PID: %04llx)", ull(pid));
        return text;
    }
    case IDM_SEMAPHORES:
        return "Korvane Semaphores";
    case IDM_SHAREDMEM:
        return "Korvane Shared Memory";
    default:
        return "Korvane Module Status";
    }
}

// Each width mirrors a row format, with a space where the row has its vertical line. The Load
// column's 6, for example, is the activity mark, three digits and " %".
std::string ViewHeader(uint16_t view, int handleWidth) {
    const int w = PidWidth();
    char text[160];
    switch (view) {
    case IDM_PSTATLOAD:
        snprintf(text, sizeof text, "%-*s %-7s %-3s %-6s %s", w, "PID", "SType", "Thd", " Load",
                 "Name");
        break;
    case IDM_PSTATSUMMARY:
        snprintf(text, sizeof text, "%-*s %-*s %-*s %-7s %-3s %-3s %-3s %-3s %-3s %s", w, "PID", w,
                 "PPID", w, "SID", "SType", "Thd", "Sem", "Mod", "Shr", "MMT", "Name");
        break;
    case IDM_THREADS:
        snprintf(text, sizeof text, "%-*s %-4s %-*s %-7s %-11s %-11s %s", w, "TID", "Slot",
                 BlockIdWidth, "Blk ID", "Pri", "SysTime Pct", "AppTime Pct", "  State");
        break;
    case IDM_SEMAPHORES:
        snprintf(text, sizeof text, "%-*s %-4s %-4s %-4s %-4s %s", w, "Own", "Indx", "Flag", "Refs",
                 "Reqs", "Name");
        break;
    case IDM_SHAREDMEM:
        snprintf(text, sizeof text, "%-*s %-4s %-4s %s", handleWidth, "HMem", "Sel", "Refs",
                 "Name");
        break;
    default:
        snprintf(text, sizeof text, "%-4s %-3s %-4s %-4s %s", "HMod", "MMT", "Refs", "Segs",
                 "Name");
        break;
    }
    return text;
}

const char* ViewErrorText(uint16_t view) {
    switch (view) {
    case IDM_PSTATLOAD:
    case IDM_PSTATSUMMARY:
        return "Retreiving process data";
    case IDM_THREADS:
        return "Retreiving thread data";
    case IDM_SEMAPHORES:
        return "Retreiving semaphore data";
    case IDM_SHAREDMEM:
        return "Retreiving shared data";
    default:
        return "Retreiving module data";
    }
}

// Type 1 depends on the handle too: "DOS VDM" without a module, "OS2 VIO" with one. No name
// exceeds the seven characters of the SType column, which keeps later columns in line.
const char* ProcessTypeName(uint32_t type, uint32_t moduleHandle) {
    switch (type) {
    case 0:
        return "System";
    case 1:
        return moduleHandle == 0 ? "DOS VDM" : "OS2 VIO";
    case 2:
        return "OS2 VIO";
    case 3:
        return "PM";
    case 4:
        return "Detach";
    case 5:
        return "Group";
    case 6:
        return "DLL";
    case 7:
        return "DOS VDM";
    case 8:
        return "Phys DD";
    case 9:
        return "DOS DD";
    default:
        return "Unknown";
    }
}

const char* PriorityClassName(uint32_t priorityClass) {
    switch (priorityClass) {
    case 1:
        return "Idle";
    case 2:
        return "Reg";
    case 3:
        return "Crit";
    case 4:
        return "Fore";
    default:
        return "???";
    }
}

const char* ThreadStateName(uint32_t state) {
    switch (state) {
    case 1:
        return "Ready";
    case 2:
        return "Blocked";
    case 5:
        return "Running";
    case 9:
        return "Frozen";
    default:
        return "Unknown";
    }
}

int PidWidth() {
    static const int width = [] {
        // Ids run below the limit, so the widest is max - 1: a limit of 32768 gives 7fff, four
        // digits, and 4194304 gives 3fffff, six. The result is kept from the first call on, so a
        // limit changed later has no effect.
        uint64_t max = host::PidMax();
        if (max == 0)
            max = 32768;
        int digits = 0;
        for (uint64_t v = max > 1 ? max - 1 : 1; v; v >>= 4)
            ++digits;
        return digits < 4 ? 4 : digits;
    }();
    return width;
}

PID RowPid(const char* row) {
    while (*row == ' ')
        ++row;
    char* end = nullptr;
    // The vertical line's first UTF-8 byte is above 0x7F, which is why such a byte may end the
    // number. A row starting 04d2 and a line gives 1234; "Error" stops at "r" and gives 0. Thread,
    // module and shared memory rows start with a hex column too, but theirs is no process id.
    unsigned long long pid = strtoull(row, &end, 16);
    // Only a whole id, ended by the column line, counts.
    if (end == row || (*end != 0 && static_cast<unsigned char>(*end) < 0x80 && *end != ' '))
        return 0;
    return PID(pid);
}

// Makes two passes over the current snapshot, because a share needs the total first. Times of 30,
// 10 and 0 ms since the previous snapshot give a total of 40 and loads of 75, 25 and 0.
void LoadRows(const ProcStatusBlock& current, const ProcStatusBlock& previous,
              const ViewOptions& options, std::vector<std::string>& rows) {
    rows.clear();
    // The first record of each id in the previous snapshot.
    std::unordered_map<PID, const QsProcess*> before;
    for (const QsProcess* q = QsFirstProcess(previous); q; q = QsNextProcess(previous, q))
        before.emplace(q->pid, q);

    // The time each process used since then. The whole process's times (its ended threads
    // too) never go back, and a reused id with another start time is a new process, whose
    // whole time counts.
    std::vector<uint64_t> used;
    uint64_t total = 0;
    for (const QsProcess* p = QsFirstProcess(current); p; p = QsNextProcess(current, p)) {
        uint64_t d = TotalTime(p);
        auto it = before.find(p->pid);
        // Both times are unsigned, so a lower one than before is taken as 0; the subtraction would
        // otherwise wrap to a huge value and swamp the total.
        if (it != before.end() && it->second->startTimeMs == p->startTimeMs)
            d = d >= TotalTime(it->second) ? d - TotalTime(it->second) : 0;
        used.push_back(d);
        total += d;
    }

    const int w = PidWidth();
    char columns[128];
    size_t i = 0;
    // i has to stay in step with the first pass, so it advances in the loop header, where the
    // continue below cannot skip it. A hidden own process still counts in total, so the loads
    // shown can add up to less.
    for (const QsProcess* p = QsFirstProcess(current); p; p = QsNextProcess(current, p), ++i) {
        if (options.hideSelf && p->pid == options.ownPid)
            continue;
        unsigned load = 0;
        if (total != 0) {
            double share = double(used[i]) * 100.0 / double(total);
            load = share >= 100.0 ? 99 : unsigned(share);
        }
        snprintf(columns, sizeof columns, "%0*llx|%-7s|%3u|%c%3u %%|", w, ull(p->pid),
                 ProcessTypeName(p->type, p->moduleHandle), p->threadCount,
                 Active(current, p) ? ActivityMark : ' ', load);
        AddRow(rows, columns, ProcessName(current, p, options.hidePaths));
    }
}

void SummaryRows(const ProcStatusBlock& current, const ViewOptions& options,
                 std::vector<std::string>& rows) {
    rows.clear();
    const int w = PidWidth();
    char columns[160];
    for (const QsProcess* p = QsFirstProcess(current); p; p = QsNextProcess(current, p)) {
        if (options.hideSelf && p->pid == options.ownPid)
            continue;
        const QsModule* m = p->moduleHandle ? QsFindModule(current, p->moduleHandle) : nullptr;
        snprintf(columns, sizeof columns, "%0*llx|%0*llx|%0*llx|%-7s|%3u|%3u|%3u|%3u|%3s|", w,
                 ull(p->pid), w, ull(p->ppid), w, ull(p->sessionId),
                 ProcessTypeName(p->type, p->moduleHandle), p->threadCount, p->sem16Count,
                 p->moduleCount, p->shrMemCount,
                 !m        ? "--"
                 : m->bits ? "32"
                           : "16");
        AddRow(rows, columns, ProcessName(current, p, options.hidePaths));
    }
}

bool ThreadRows(const ProcStatusBlock& current, PID pid, std::vector<std::string>& rows) {
    rows.clear();
    const QsProcess* p = QsFirstProcess(current);
    while (p && p->pid != pid)
        p = QsNextProcess(current, p);
    if (!p)
        return false;
    const QsThread* t = QsThreads(current, p);
    // The sums cover this process's threads, so each percentage is a thread's part of their whole
    // time, not of the time since the last refresh: 30 and 10 ms give 75 and 25.
    uint64_t sys = 0, user = 0;
    for (uint32_t i = 0; t && i < p->threadCount; ++i) {
        sys += t[i].sysTimeMs;
        user += t[i].userTimeMs;
    }
    const int w = PidWidth();
    char columns[200];
    for (uint32_t i = 0; t && i < p->threadCount; ++i) {
        // The priority holds the class in its high byte and the level in its low one: 0x021f
        // prints as "Reg", padding, then 1f.
        snprintf(columns, sizeof columns, "%0*llx|%04x|%0*llx|%-4s %02x|%8llu%3u|%8llu%3u|%u %s", w,
                 ull(t[i].tid), t[i].slot, BlockIdWidth, ull(t[i].blockId),
                 PriorityClassName(t[i].priority >> 8), t[i].priority & 0xFF, ull(t[i].sysTimeMs),
                 Share(t[i].sysTimeMs, sys), ull(t[i].userTimeMs), Share(t[i].userTimeMs, user),
                 t[i].state, ThreadStateName(t[i].state));
        AddRow(rows, columns);
    }
    return true;
}

// Each module view shows one kind: shared objects, kernel modules or file systems.
void ModuleRows(const ProcStatusBlock& current, uint16_t view, bool hidePaths,
                std::vector<std::string>& rows) {
    rows.clear();
    const uint32_t kind = ModuleKindOf(view);
    char columns[96];
    for (const QsModule* m = QsFirstModule(current); m; m = QsNextModule(current, m)) {
        if (m->refCount == 0 || m->kind != kind)
            continue;
        snprintf(columns, sizeof columns, "%04x|%3s|%4u|%4u|", m->handle, m->bits ? "32" : "16",
                 m->refCount, m->segCount);
        AddRow(rows, columns, ShownName(QsModuleName(current, m), hidePaths));
    }
}

void SemaphoreRows(const ProcStatusBlock& current, bool hidePaths, std::vector<std::string>& rows) {
    rows.clear();
    const int w = PidWidth();
    char columns[128];
    for (const QsSem16* s = QsFirstSem16(current); s; s = QsNextSem16(current, s)) {
        // The \sem prefix follows the last separator, so it runs straight into the name: /Queue is
        // listed as \sem/queue. Hiding paths drops the prefix too.
        snprintf(columns, sizeof columns, "%0*llx|%04x|%4x|%4u|%4u|%s", w, ull(s->ownerPid),
                 s->index, s->flags, s->refCount, s->requestCount, hidePaths ? "" : "\\sem");
        AddRow(rows, columns, ShownName(s->name, hidePaths));
    }
}

int SharedMemoryHandleWidth(const ProcStatusBlock& current) {
    uint32_t widest = 0;
    for (const QsShrMem* s = QsFirstShrMem(current); s; s = QsNextShrMem(current, s))
        widest = std::max(widest, s->handle);
    // A largest handle of 1a2b3 needs five digits. With no objects the count stays 0 and the
    // minimum of four applies.
    int digits = 0;
    for (uint32_t v = widest; v; v >>= 4)
        ++digits;
    return std::max(digits, 4);
}

void SharedMemoryRows(const ProcStatusBlock& current, std::vector<std::string>& rows) {
    rows.clear();
    // The worker calls the same function on the same snapshot for the header, which keeps header
    // and rows aligned.
    const int w = SharedMemoryHandleWidth(current);
    char columns[96];
    for (const QsShrMem* s = QsFirstShrMem(current); s; s = QsNextShrMem(current, s)) {
        snprintf(columns, sizeof columns, "%0*x|%04x|%4u|", w, s->handle, s->selector, s->refCount);
        AddRow(rows, columns, ShownName(s->name, false));
    }
}
