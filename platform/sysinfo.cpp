// SPDX-License-Identifier: MIT
#include "platform/sysinfo.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/drives.h"
#include "platform/linux/kernel_limits.h"
#include "platform/linux/procmem.h"
#include "platform/linux/procstat.h"
#include "platform/linux/sched_tunables.h"
#include "platform/linux/sysread.h"

namespace {

// Fractions of a millisecond are dropped: 12 s and 345678901 ns give 12345. If the clock cannot be
// read, ts stays zero and so does the result.
uint64_t ClockMs(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// Length of one timer tick (the kernel's HZ shows as the coarse clocks' resolution), in ns.
uint64_t TickNs() {
    timespec ts{};
    // Without a resolution to go by, a 4 ms tick (250 Hz) is assumed.
    if (clock_getres(CLOCK_MONOTONIC_COARSE, &ts) != 0)
        return 4000000;
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000 + static_cast<uint64_t>(ts.tv_nsec);
}

// Rounds up: 3000001 / 1000000 gives 4, and 0 gives 0. b must not be 0, and a + b - 1 must fit in
// 64 bits.
uint64_t CeilDiv(uint64_t a, uint64_t b) {
    return (a + b - 1) / b;
}

// Clamps instead of truncating, so that 5 GB reads as 0xFFFFFFFF and not as 1 GB.
uint32_t Sat32(uint64_t v) {
    return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
}

void KernelVersion(uint32_t out[3]) {
    out[0] = out[1] = out[2] = 0;
    utsname u{};
    if (uname(&u) != 0)
        return;
    const char* p = u.release;
    for (int i = 0; i < 3; ++i) {
        if (*p < '0' || *p > '9')
            break;
        // The test after this relies on ParseU64 moving p past the digits. "6.1.55-generic" gives
        // 6, 1, 55; "6.8-rc1" stops at the '-' and leaves the third number 0.
        out[i] = static_cast<uint32_t>(host::ParseU64(p));
        if (*p != '.')
            break;
        ++p;
    }
}

// Uses the soft limit, the one the kernel enforces. No limit and a failed query both give the
// fallback.
uint64_t RlimitOr(int resource, uint64_t fallback) {
    rlimit rl{};
    if (getrlimit(resource, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY)
        return fallback;
    return rl.rlim_cur;
}

// Item value at full width; false for an item outside 1..QSV_MAX.
bool Value64(uint32_t item, uint64_t& v, const MemoryFigures* mem) {
    switch (item) {
    case QSV_MAX_PATH_LENGTH: {
        long n = pathconf("/", _PC_PATH_MAX);
        v = n > 0 ? static_cast<uint64_t>(n) : PATH_MAX;
        return true;
    }
    case QSV_MAX_TEXT_SESSIONS:
        v = static_cast<uint64_t>(host::PtyMax());
        return true;
    case QSV_MAX_PM_SESSIONS:
        v = RlimitOr(RLIMIT_NPROC, static_cast<uint64_t>(host::ThreadsMax()));
        return true;
    case QSV_MAX_VDM_SESSIONS:
        v = 0;
        return true;
    case QSV_BOOT_DRIVE: {
        const DriveInfo* d = DriveOfHostPath("/");
        v = d ? static_cast<uint64_t>(d->letter - 'A' + 1) : 3;
        return true;
    }
    case QSV_DYN_PRI_VARIATION:
        v = 1;
        return true;
    case QSV_MAXWAIT: {
        uint64_t ns = host::SchedLatencyNs();
        v = std::max<uint64_t>(1, CeilDiv(ns, 1000000000));
        return true;
    }
    case QSV_MIN_SLICE: {
        uint64_t ns = host::SchedMinSliceNs();
        if (ns == 0)
            ns = TickNs();
        v = std::max<uint64_t>(1, CeilDiv(ns, 1000000));
        return true;
    }
    case QSV_MAX_SLICE: {
        int64_t ms = host::RrTimesliceMs();
        v = ms > 0 ? static_cast<uint64_t>(ms) : 100; // the kernel's RR_TIMESLICE
        return true;
    }
    case QSV_PAGE_SIZE:
        v = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
        return true;
    case QSV_VERSION_MAJOR:
    case QSV_VERSION_MINOR:
    case QSV_VERSION_REVISION: {
        uint32_t ver[3];
        KernelVersion(ver);
        v = ver[item - QSV_VERSION_MAJOR];
        return true;
    }
    case QSV_MS_COUNT:
        v = ClockMs(CLOCK_BOOTTIME);
        return true;
    case QSV_TIME_LOW:
    case QSV_TIME_HIGH:
        v = static_cast<uint64_t>(time(nullptr));
        return true;
    case QSV_TOTPHYSMEM:
    case QSV_TOTRESMEM:
    case QSV_TOTAVAILMEM:
    case QSV_MAXPRMEM:
    case QSV_MAXSHMEM: {
        MemoryFigures local;
        if (!mem) {
            QueryMemoryFigures(local);
            mem = &local;
        }
        uint64_t canGet = mem->available + mem->swapFree;
        if (item == QSV_TOTPHYSMEM)
            v = mem->total;
        else if (item == QSV_TOTRESMEM)
            v = mem->resident;
        else if (item == QSV_TOTAVAILMEM)
            v = mem->available;
        else if (item == QSV_MAXPRMEM)
            v = std::min(canGet, RlimitOr(RLIMIT_AS, UINT64_MAX));
        else {
            uint64_t shmmax = static_cast<uint64_t>(host::ShmMax());
            v = canGet;
            if (shmmax > 0)
                v = std::min(v, shmmax);
            struct statvfs sv {};
            if (statvfs("/dev/shm", &sv) == 0)
                v = std::min<uint64_t>(v, static_cast<uint64_t>(sv.f_bavail) * sv.f_frsize);
        }
        return true;
    }
    case QSV_TIMER_INTERVAL:
        v = std::max<uint64_t>(1, TickNs() / 100000);
        return true;
    case QSV_MAX_COMP_LENGTH: {
        long n = pathconf("/", _PC_NAME_MAX);
        v = n > 0 ? static_cast<uint64_t>(n) : NAME_MAX;
        return true;
    }
    default:
        return false;
    }
}

bool IsMemoryItem(uint32_t item) {
    return item >= QSV_TOTPHYSMEM && item <= QSV_MAXSHMEM;
}

} // namespace

APIRET DosQuerySysInfo(uint32_t first, uint32_t last, void* values, uint32_t bufferBytes) {
    if (first < 1 || last > QSV_MAX || first > last || !values)
        return ERROR_INVALID_PARAMETER;
    // The range check above comes first, so last - first + 1 lies between 1 and QSV_MAX and the
    // product cannot overflow.
    if (bufferBytes < (last - first + 1) * sizeof(uint32_t))
        return ERROR_BUFFER_OVERFLOW;
    MemoryFigures mem;
    bool haveMem = false;
    auto* out = static_cast<uint8_t*>(values);
    for (uint32_t item = first; item <= last; ++item) {
        // Memory figures are read at most once per call, and only when a memory item is in the
        // range, so the memory items of one answer come from the same reading.
        if (IsMemoryItem(item) && !haveMem) {
            QueryMemoryFigures(mem);
            haveMem = true;
        }
        uint64_t v = 0;
        Value64(item, v, haveMem ? &mem : nullptr);
        uint32_t w;
        // These two are cut to their low 32 bits instead of clamped: a counter at 2^32 + 5 ms
        // reads 5.
        if (item == QSV_MS_COUNT || item == QSV_TIME_LOW)
            w = static_cast<uint32_t>(v);
        else if (item == QSV_TIME_HIGH)
            w = static_cast<uint32_t>(v >> 32);
        else
            w = Sat32(v);
        // Copied bytewise because the caller's buffer is untyped and need not be aligned for
        // uint32_t.
        std::memcpy(out + (item - first) * sizeof(uint32_t), &w, sizeof w);
    }
    return NO_ERROR;
}

APIRET QuerySysInfo64(uint32_t item, uint64_t& value) {
    // The output is cleared first, so a caller that gets an error reads 0.
    value = 0;
    uint64_t v = 0;
    if (!Value64(item, v, nullptr))
        return ERROR_INVALID_PARAMETER;
    value = item == QSV_TIME_HIGH ? v >> 32 : v;
    return NO_ERROR;
}

MemoryFigures ParseMemoryFigures(std::string_view text) {
    // One pass over the lines: the figures wanted are a few of some fifty.
    enum Key {
        Total,
        Free,
        Available,
        Cached,
        Buffers,
        SUnreclaim,
        KernelStack,
        PageTables,
        Unevictable,
        SwapTotal,
        SwapFree,
        KeyCount
    };
    static constexpr std::string_view Names[KeyCount] = {
        "MemTotal",    "MemFree",    "MemAvailable", "Cached",    "Buffers", "SUnreclaim",
        "KernelStack", "PageTables", "Unevictable",  "SwapTotal", "SwapFree"};
    int64_t v[KeyCount];
    for (int64_t& x : v)
        x = -1;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = text.size();
        const std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, colon);
        for (int k = 0; k < KeyCount; ++k) {
            if (key != Names[k] || v[k] >= 0)
                continue;
            v[k] = host::MeminfoBytes(line, key);
            break;
        }
    }
    auto get = [&](Key k) { return v[k] < 0 ? 0 : static_cast<uint64_t>(v[k]); };
    MemoryFigures out;
    out.total = get(Total);
    out.free = get(Free);
    // Kernels before 3.14 have no MemAvailable: free plus the page cache is the estimate.
    out.available = v[Available] >= 0 ? get(Available) : out.free + get(Cached) + get(Buffers);
    out.resident = get(SUnreclaim) + get(KernelStack) + get(PageTables) + get(Unevictable);
    out.swapTotal = get(SwapTotal);
    out.swapFree = get(SwapFree);
    return out;
}

APIRET QueryMemoryFigures(MemoryFigures& out) {
    out = MemoryFigures{};
    std::string text;
    if (!host::ReadMeminfo(text))
        return ERROR_ACCESS_DENIED;
    out = ParseMemoryFigures(text);
    return NO_ERROR;
}

SwapFigures ParseSwapTable(const std::string& text) {
    SwapFigures out;
    // A text without a newline has no areas; the loop is then skipped and the result is empty.
    size_t pos = text.find('\n'); // header line
    while (pos != std::string::npos && pos + 1 < text.size()) {
        size_t start = pos + 1;
        pos = text.find('\n', start);
        std::string line = text.substr(start, pos == std::string::npos ? pos : pos - start);
        // Columns: name, type, size kB, used kB, priority. The name has its blanks escaped.
        char name[4096], type[32];
        unsigned long long size = 0, used = 0;
        int prio = 0;
        // The widths leave room for the closing NUL in each array. Four fields are enough; a
        // missing priority stays 0. Skipping a line cannot loop forever, since pos has already
        // moved to the next newline.
        if (sscanf(line.c_str(), "%4095s %31s %llu %llu %d", name, type, &size, &used, &prio) < 4)
            continue;
        SwapArea a;
        // Undone only after the scan: a real blank in the name would have split it into two
        // columns.
        a.hostPath = host::UnescapeOctal(name);
        a.isFile = std::strcmp(type, "file") == 0;
        a.sizeBytes = size * 1024;
        a.usedBytes = used * 1024;
        a.priority = prio;
        out.totalBytes += a.sizeBytes;
        out.usedBytes += a.usedBytes;
        out.areas.push_back(std::move(a));
    }
    return out;
}

APIRET QuerySwapFigures(SwapFigures& out) {
    out = SwapFigures{};
    std::string text;
    if (!host::ReadSwaps(text))
        return ERROR_ACCESS_DENIED;
    out = ParseSwapTable(text);
    if (out.areas.empty())
        return NO_ERROR; // no swap: nothing in use to ask for
    MemoryFigures mem;
    if (QueryMemoryFigures(mem) == NO_ERROR && mem.swapTotal >= mem.swapFree)
        out.usedBytes = mem.swapTotal - mem.swapFree;
    return NO_ERROR;
}

bool ParseCpuTimes(const char* statText, CpuTimes& out) {
    // The blank after "cpu" keeps the per-processor lines, such as "cpu0 ", from matching.
    if (std::strncmp(statText, "cpu ", 4) != 0)
        return false;
    const char* p = statText + 4;
    // user nice system idle iowait irq softirq steal [guest guest_nice]
    uint64_t field[8] = {};
    int n = 0;
    for (; n < 8; ++n) {
        while (*p == ' ')
            ++p;
        if (*p < '0' || *p > '9')
            break;
        field[n] = host::ParseU64(p);
        // A number must end at a blank, a newline or the end of the text; "12x" makes the whole
        // line malformed.
        if (*p != ' ' && *p != '\n' && *p != 0)
            return false;
    }
    // The columns up to idle are required; later ones that are absent stay 0.
    if (n < 4)
        return false;
    // For "cpu 100 0 50 800 40 0 10 0", idle is 800 + 40 = 840 and total is 1000.
    out.idle = field[3] + field[4];
    out.total = 0;
    for (uint64_t v : field)
        out.total += v;
    return true;
}

bool ReadCpuTimes(CpuTimes& out, int procRoot) {
    // The first line is all that is needed; the kernel writes the whole file anyway.
    char buf[512];
    const long n = procRoot < 0 ? host::ReadStatHead(buf, sizeof buf)
                                : host::ReadStatHeadAt(procRoot, buf, sizeof buf);
    return n > 0 && ParseCpuTimes(buf, out);
}
