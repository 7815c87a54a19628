// Process counts, free memory and swap against the live system.
#include <cmath>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "fixture.h"
#include "monitors/memory.h"
#include "monitors/processes.h"
#include "platform/drives.h"
#include "shell/appstate.h"

namespace {

// Processes and threads as /proc lists them right now.
void CountProc(unsigned long& processes, unsigned long& threads) {
    processes = threads = 0;
    DIR* d = opendir("/proc");
    while (dirent* e = d ? readdir(d) : nullptr) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9')
            continue;
        std::ifstream status(std::string("/proc/") + e->d_name + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("Threads:", 0) == 0) {
                ++processes;
                threads += std::strtoul(line.c_str() + 8, nullptr, 10);
                break;
            }
    }
    if (d)
        closedir(d);
}

uint64_t MeminfoBytes(const char* key) {
    std::ifstream f("/proc/meminfo");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0)
            return std::strtoull(line.c_str() + std::strlen(key), nullptr, 10) * 1024;
    return 0;
}

TEST(ProcessSummary, CountsMatchProc) {
    FreshState();
    AppState.Settings.MonitorOn[MonProcess] = 1;
    // Other tests start and end processes meanwhile: allow what changed around the count, and
    // count again when a burst of them fell between the three readings.
    unsigned long processes = 0, threads = 0, before = 0, after = 0, beforeThreads = 0,
                  afterThreads = 0, slack = 0, threadSlack = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        CountProc(before, beforeThreads);
        UpdateProcessSummary();
        CountProc(after, afterThreads);
        char tail = 0;
        ASSERT_EQ(std::sscanf(AppState.ProcessText, "%lup %lu%c", &processes, &threads, &tail), 3)
            << AppState.ProcessText;
        EXPECT_EQ(tail, 't');
        slack = 5 + (before > after ? before - after : after - before);
        threadSlack = 4 * slack + (beforeThreads > afterThreads ? beforeThreads - afterThreads
                                                                : afterThreads - beforeThreads);
        const double mid = double(before + after) / 2,
                     midThreads = double(beforeThreads + afterThreads) / 2;
        if (std::abs(double(processes) - mid) <= double(slack) &&
            std::abs(double(threads) - midThreads) <= double(threadSlack))
            break;
    }
    EXPECT_NEAR(double(processes), double(before + after) / 2, double(slack));
    EXPECT_NEAR(double(threads), double(beforeThreads + afterThreads) / 2, double(threadSlack));
    EXPECT_GE(threads, processes);
}

TEST(FreeRam, ShowsMemoryAvailable) {
    FreshState();
    AppState.Settings.MonitorOn[MonFreeRam] = 1;
    UpdateRamMonitor();
    double megabytes = 0;
    unsigned percent = 0;
    ASSERT_EQ(std::sscanf(AppState.RamText, "Ram: %lfm %u%%", &megabytes, &percent), 2)
        << AppState.RamText;
    const double available = MeminfoBytes("MemAvailable:") / 1048576.0;
    const double total = MeminfoBytes("MemTotal:") / 1048576.0;
    EXPECT_NEAR(megabytes, available, available * 0.05) << AppState.RamText;
    EXPECT_NEAR(percent, available / total * 100, 3.0) << AppState.RamText;
}

class SwapMonitor : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(tmp / "c");
        drives.emplace("KORVANE_DRIVES", ("C=" + (tmp / "c")).c_str());
        ReloadDriveMap();
        FreshState();
        AppState.Settings.MonitorOn[MonSwap] = 1;
    }
    void TearDown() override {
        drives.reset();
        ReloadDriveMap();
    }
    TempDir tmp;
    std::optional<ScopedEnv> drives;
};

TEST_F(SwapMonitor, SizeOfTheSwapFile) {
    MakeSparseFile(tmp / "c/os2/system/swapper.dat", 3 * 1048576ull + 5);
    CopyText(AppState.SwapFilePath, sizeof AppState.SwapFilePath, "C:\\OS2\\SYSTEM\\SWAPPER.DAT");
    UpdateSwapMonitor();
    EXPECT_STREQ(AppState.SwapText, "Swp: 3m");

    std::filesystem::remove(tmp / "c/os2/system/swapper.dat");
    UpdateSwapMonitor();
    EXPECT_STREQ(AppState.SwapText, ""); // no swap file: no part
}

} // namespace
