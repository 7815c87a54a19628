// SPDX-License-Identifier: MIT
#include "platform/sysinfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "../scoped_env.h"
#include "platform/drives.h"
#include "platform/linux/sysread.h"
#include "temptree.h"

namespace {

uint64_t MeminfoKb(const std::string& key) {
    std::ifstream in("/proc/meminfo");
    std::string k;
    uint64_t v;
    std::string unit;
    while (in >> k >> v) {
        std::getline(in, unit);
        if (k == key + ":")
            return v;
    }
    return UINT64_MAX;
}

double UptimeSeconds() {
    std::ifstream in("/proc/uptime");
    double up = 0;
    in >> up;
    return up;
}

uint32_t Item(uint32_t item) {
    uint32_t v = 0;
    EXPECT_EQ(DosQuerySysInfo(item, item, &v, sizeof v), NO_ERROR) << item;
    return v;
}

} // namespace

TEST(SysInfo, AllItemsInOneCallMatchTheLiveSystem) {
    uint32_t v[QSV_MAX] = {};
    ASSERT_EQ(DosQuerySysInfo(1, QSV_MAX, v, sizeof v), NO_ERROR);
    auto at = [&](uint32_t item) { return v[item - 1]; };

    uint64_t total = MeminfoKb("MemTotal") * 1024;
    EXPECT_EQ(at(QSV_TOTPHYSMEM), total > UINT32_MAX ? UINT32_MAX : total);
    EXPECT_EQ(at(QSV_PAGE_SIZE), static_cast<uint32_t>(sysconf(_SC_PAGESIZE)));
    EXPECT_GE(at(QSV_MAX_PATH_LENGTH), 256u);
    EXPECT_GE(at(QSV_MAX_COMP_LENGTH), 255u);
    EXPECT_GE(at(QSV_MIN_SLICE), 1u);
    EXPECT_GE(at(QSV_MAX_SLICE), at(QSV_MIN_SLICE));
    EXPECT_GE(at(QSV_TIMER_INTERVAL), 1u);
    EXPECT_EQ(at(QSV_MAX_VDM_SESSIONS), 0u);

    // Seconds since 1970 in two dwords.
    uint64_t t = uint64_t{at(QSV_TIME_HIGH)} << 32 | at(QSV_TIME_LOW);
    EXPECT_LE(static_cast<uint64_t>(std::llabs(static_cast<long long>(t) - time(nullptr))), 2u);

    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    std::ostringstream ver;
    ver << at(QSV_VERSION_MAJOR) << "." << at(QSV_VERSION_MINOR);
    EXPECT_EQ(std::string(u.release).rfind(ver.str(), 0), 0u) << u.release;
}

TEST(SysInfo, MemoryFiguresAtFullWidth) {
    uint64_t total = 0, avail = 0, resident = 0;
    ASSERT_EQ(QuerySysInfo64(QSV_TOTPHYSMEM, total), NO_ERROR);
    ASSERT_EQ(QuerySysInfo64(QSV_TOTAVAILMEM, avail), NO_ERROR);
    ASSERT_EQ(QuerySysInfo64(QSV_TOTRESMEM, resident), NO_ERROR);
    EXPECT_EQ(total, MeminfoKb("MemTotal") * 1024);
    // Memory that can still be allocated is MemAvailable, which moves: compare loosely.
    uint64_t memAvail = MeminfoKb("MemAvailable") * 1024;
    EXPECT_LT(avail > memAvail ? avail - memAvail : memAvail - avail, total / 20);
    EXPECT_LE(avail, total);
    EXPECT_GT(resident, 0u);
    EXPECT_LT(resident, total);
}

TEST(SysInfo, MillisecondsSinceBoot) {
    uint64_t ms64 = 0;
    ASSERT_EQ(QuerySysInfo64(QSV_MS_COUNT, ms64), NO_ERROR);
    double up = UptimeSeconds();
    EXPECT_NEAR(static_cast<double>(ms64) / 1000.0, up, 2.0);
    // The 32-bit item is the low dword of the same count.
    uint32_t ms32 = Item(QSV_MS_COUNT);
    EXPECT_LT(static_cast<uint32_t>(ms32 - static_cast<uint32_t>(ms64)), 2000u);
}

TEST(SysInfo, BootDriveIsTheDriveOfRoot) {
    TempTree d;
    const struct {
        std::string map;
        uint32_t drive;
    } cases[] = {
        {"C=/", 3}, {"C=" + d.Root() + ";E=/", 5}, {"C=" + d.Root(), 3}, // "/" on no drive: C:
    };
    for (const auto& c : cases) {
        ScopedEnv env("KORVANE_DRIVES", c.map.c_str());
        ReloadDriveMap();
        EXPECT_EQ(Item(QSV_BOOT_DRIVE), c.drive) << c.map;
    }
    ReloadDriveMap();
}

TEST(SysInfo, BadRangesAndShortBuffers) {
    uint32_t v[QSV_MAX + 1] = {};
    EXPECT_EQ(DosQuerySysInfo(0, 1, v, sizeof v), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQuerySysInfo(1, QSV_MAX + 1, v, sizeof v), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQuerySysInfo(5, 4, v, sizeof v), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosQuerySysInfo(1, 3, v, 8), ERROR_BUFFER_OVERFLOW);
    uint64_t x;
    EXPECT_EQ(QuerySysInfo64(QSV_MAX + 1, x), ERROR_INVALID_PARAMETER);
}

TEST(SysInfo, SwapTableParsing) {
    const std::string text =
        "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
        "/dev/nvme0n1p3                          partition\t8388604\t\t1024\t\t-2\n"
        "/var/swap\\040files/one                  file\t\t2048\t\t512\t\t-3\n";
    SwapFigures s = ParseSwapTable(text);
    ASSERT_EQ(s.areas.size(), 2u);
    EXPECT_EQ(s.areas[0].hostPath, "/dev/nvme0n1p3");
    EXPECT_FALSE(s.areas[0].isFile);
    EXPECT_EQ(s.areas[0].priority, -2);
    EXPECT_EQ(s.areas[1].hostPath, "/var/swap files/one");
    EXPECT_TRUE(s.areas[1].isFile);
    EXPECT_EQ(s.totalBytes, (8388604ull + 2048) * 1024);
    EXPECT_EQ(s.usedBytes, (1024ull + 512) * 1024);
    EXPECT_TRUE(ParseSwapTable("Filename Type Size Used Priority\n").areas.empty());
}

TEST(SysInfo, LiveSwapInUseIsMeminfos) {
    SwapFigures s;
    ASSERT_EQ(QuerySwapFigures(s), NO_ERROR);
    uint64_t total = MeminfoKb("SwapTotal") * 1024;
    EXPECT_EQ(s.totalBytes, total);
    EXPECT_LE(s.usedBytes, s.totalBytes);
}

// The figures as they were taken before the one-pass reading: each key looked up on its own.
MemoryFigures FiguresKeyByKey(const std::string& text) {
    auto get = [&](const char* key) {
        int64_t v = host::MeminfoBytes(text, key);
        return v < 0 ? 0 : static_cast<uint64_t>(v);
    };
    MemoryFigures m;
    m.total = get("MemTotal");
    m.free = get("MemFree");
    const int64_t avail = host::MeminfoBytes(text, "MemAvailable");
    m.available = avail >= 0 ? uint64_t(avail) : m.free + get("Cached") + get("Buffers");
    m.resident = get("SUnreclaim") + get("KernelStack") + get("PageTables") + get("Unevictable");
    m.swapTotal = get("SwapTotal");
    m.swapFree = get("SwapFree");
    return m;
}

TEST(SysInfo, MemoryFiguresInOnePassAreTheKeyByKeyFigures) {
    std::ifstream in("/proc/meminfo");
    std::stringstream live;
    live << in.rdbuf();
    struct Case {
        const char* what;
        std::string text;
        uint64_t available; // 0: only compared with the key-by-key figures
    } cases[] = {
        // SwapCached before Cached and Active(anon) beside Active: no key is taken for another.
        {"a current kernel",
         "MemTotal:       16318536 kB\nMemFree:         1210628 kB\nMemAvailable:   "
         "11001596 kB\nBuffers:          420532 kB\nSwapCached:        12345 kB\nCached:    "
         "      9070828 kB\nActive(anon):     123 kB\nUnevictable:       46100 kB\nSwapTotal:  "
         "     2097148 kB\nSwapFree:        2000000 kB\nKernelStack:       19632 kB\n"
         "PageTables:        45000 kB\nSUnreclaim:       160000 kB\nHugePages_Total:       "
         "0\n",
         11001596ull * 1024},
        {"a kernel before MemAvailable",
         "MemTotal: 2048 kB\nMemFree: 100 kB\nBuffers: 20 kB\nCached: 300 kB\nSwapCached: 7 "
         "kB\n",
         420ull * 1024},
        {"no line end at the end", "MemTotal: 2048 kB\nMemAvailable: 1000 kB", 1000ull * 1024},
        {"empty", "", 0},
        {"this machine", live.str(), 0},
    };
    for (const Case& c : cases) {
        const MemoryFigures one = ParseMemoryFigures(c.text);
        const MemoryFigures each = FiguresKeyByKey(c.text);
        EXPECT_EQ(one.total, each.total) << c.what;
        EXPECT_EQ(one.free, each.free) << c.what;
        EXPECT_EQ(one.available, each.available) << c.what;
        EXPECT_EQ(one.resident, each.resident) << c.what;
        EXPECT_EQ(one.swapTotal, each.swapTotal) << c.what;
        EXPECT_EQ(one.swapFree, each.swapFree) << c.what;
        if (c.available) {
            EXPECT_EQ(one.available, c.available) << c.what;
        }
    }
    // The kept descriptor answers the file as it is now at each call, not its first reading:
    // 64 MB written in between show in MemFree. Other programs on a busy machine may give
    // back as much meanwhile, so it is tried a few times; a stale reading never moves.
    MemoryFigures a, b;
    bool moved = false;
    for (int attempt = 0; attempt < 5 && !moved; ++attempt) {
        ASSERT_EQ(QueryMemoryFigures(a), NO_ERROR);
        const size_t size = 64u << 20;
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(p, MAP_FAILED);
        std::memset(p, 1, size);
        ASSERT_EQ(QueryMemoryFigures(b), NO_ERROR);
        munmap(p, size);
        moved = b.free != a.free;
    }
    EXPECT_EQ(a.total, MeminfoKb("MemTotal") * 1024);
    EXPECT_EQ(b.total, a.total);
    EXPECT_TRUE(moved) << "MemFree stayed at " << a.free << " through five writes of 64 MB";
}
