// SPDX-License-Identifier: MIT
// The CPU meter: the load formula and its rounding, the history, the texts and the bar, and
// the reading of the kernel's own idle time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

#include "core/appstate.h"
#include "fixture.h"
#include "monitors/cpu.h"
#include "monitors/cpu_sampler.h"

namespace {

class CpuMonitor : public ::testing::Test {
  protected:
    void SetUp() override {
        FreshState();
        ResetCpuHistory();
        AppState.Settings.MonitorOn[MonCpu] = 1;
    }
    // One sample at a given load, as the sampler would hand it over.
    void Sample(uint32_t calibration, uint32_t idle) {
        AppState.CpuCalibration = calibration;
        AppState.CpuIdleCount = idle;
        UpdateCpuMonitor();
    }
};

std::string Bar(int full) {
    return std::string(full, '\xDB') + std::string(11 - full, '\xB1') + " ";
}

TEST(CpuRounding, RawLoadToShownLoad) {
    struct Case {
        double raw;
        double shown;
    } cases[] = {
        {-30.0, 0.0}, {0.0, 0.0}, {0.7, 0.0},    {0.99, 0.0},    {1.0, 1.0},     {1.49, 1.49},
        {1.5, 2.5},   {7.0, 7.0}, {99.5, 100.5}, {100.0, 100.0}, {130.0, 100.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CpuRoundedLoad(c.raw), c.shown) << "raw " << c.raw;
}

TEST_F(CpuMonitor, TextFromCalibrationAndIdleCount) {
    struct Case {
        uint32_t calibration, idle;
        const char* text;
    } cases[] = {
        {1000, 993, "CPU:  0%  0%"},  // 0.7 reads 0
        {1000, 985, "CPU:  2%  0%"},  // 1.5 rounds up
        {1000, 5, "CPU: 100%  1%"},   // 99.5 rounds to 100
        {1000, 1500, "CPU:  0%  1%"}, // quieter than at calibration
        {1000, 0, "CPU: 100%  3%"},   // before the first second: full load
        {0, 0, "CPU: 100%  5%"},      // nothing calibrated: full load, never a division by 0
    };
    for (const Case& c : cases) {
        Sample(c.calibration, c.idle);
        EXPECT_STREQ(monitors::Cpu.text, c.text) << c.calibration << "/" << c.idle;
    }
}

TEST_F(CpuMonitor, MeanClimbsOverTheFirstMinuteThenHolds) {
    for (int i = 1; i <= 59; ++i)
        Sample(1000, 0);
    EXPECT_STREQ(monitors::Cpu.text, "CPU: 100% 98%"); // 5900 / 60
    Sample(1000, 0);
    EXPECT_STREQ(monitors::Cpu.text, "CPU: 100% 100%");
    Sample(1000, 930); // the oldest 100 leaves, a 7 comes in
    EXPECT_STREQ(monitors::Cpu.text, "CPU:  7% 98%");
    EXPECT_EQ(CpuHistorySum, 59 * 100 + 7);
}

TEST_F(CpuMonitor, GraphReplacesTheLabel) {
    AppState.Settings.CpuGraph = 1;
    Sample(1000, 930); // 7 %
    EXPECT_EQ(std::string(monitors::Cpu.text), Bar(1) + " 7%  0%");
    Sample(1000, 1000); // 0 %: all shade cells
    EXPECT_EQ(std::string(monitors::Cpu.text), Bar(0) + " 0%  0%");
}

TEST_F(CpuMonitor, OffDoesNothing) {
    AppState.Settings.MonitorOn[MonCpu] = 0;
    Sample(1000, 0);
    EXPECT_STREQ(monitors::Cpu.text, "");
    EXPECT_EQ(CpuHistorySum, 0);
}

TEST(BarGraph, CellsForValue) {
    struct Case {
        double value;
        int full;
    } cases[] = {{0.0, 0},   {0.1, 1},    {9.99, 1},   {10.0, 2},
                 {90.0, 10}, {99.99, 10}, {100.0, 11}, {100.5, 11}};
    for (const Case& c : cases) {
        char buffer[BarGraphSize + 1];
        buffer[BarGraphSize] = 'X'; // the 13 bytes must not spill
        BuildBarGraph(buffer, c.value);
        EXPECT_EQ(std::string(buffer), Bar(c.full)) << c.value;
        EXPECT_EQ(buffer[BarGraphSize], 'X');
    }
}

TEST(CpuSampler, IdleShareFromProcStat) {
    CpuTimes a, b;
    ASSERT_TRUE(ParseCpuTimes("cpu  100 0 100 700 100 0 0 0 50 0\ncpu0 1 2 3 4\n", a));
    EXPECT_EQ(a.idle, 800u);   // idle + iowait
    EXPECT_EQ(a.total, 1000u); // guest time is inside user already
    ASSERT_TRUE(ParseCpuTimes("cpu  150 0 150 1000 100 0 0 0 60 0\n", b));
    // 400 ticks passed, 300 of them idle
    EXPECT_EQ(IdleCountBetween(a, b), CpuSampleScale / 4 * 3);
    EXPECT_EQ(IdleCountBetween(a, a), CpuSampleScale); // no tick: nothing ran
    EXPECT_FALSE(ParseCpuTimes("intr 1 2 3\n", a));
    EXPECT_FALSE(ParseCpuTimes("cpu  1 2\n", a));
}

int ProcStatCpus() {
    FILE* f = std::fopen("/proc/stat", "r");
    int n = 0;
    char line[512];
    while (f && std::fgets(line, sizeof line, f))
        n += std::strncmp(line, "cpu", 3) == 0 && line[3] >= '0' && line[3] <= '9';
    if (f)
        std::fclose(f);
    return n;
}

// Threads of this process now.
int TaskCount() {
    int n = 0;
    DIR* d = opendir("/proc/self/task");
    while (dirent* e = d ? readdir(d) : nullptr)
        n += e->d_name[0] != '.';
    if (d)
        closedir(d);
    return n;
}

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The figure is live: one core kept busy by this process raises the load read in the next
// tick, at least by what this process alone adds (other work of the machine only adds more).
// The monitor reads the kernel's count at each call; no thread runs between calls.
TEST(CpuSampler, BusyCoreRaisesTheLoadReadInTheTick) {
    FreshState();
    ResetCpuHistory();
    AppState.Settings.MonitorOn[MonCpu] = 1;
    const int threadsBefore = TaskCount();
    StartCpuSampler();
    EXPECT_EQ(AppState.CpuCalibration, CpuSampleScale);
    EXPECT_EQ(TaskCount(), threadsBefore);
    const uint32_t sinceBoot = AppState.CpuIdleCount;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    UpdateCpuMonitor(); // the baseline of the busy second

    std::atomic<bool> stop{false};
    const double cpuBefore = ProcessCpuMs();
    const auto start = std::chrono::steady_clock::now();
    std::thread burner([&stop] {
        volatile unsigned long n = 0;
        while (!stop.load(std::memory_order_relaxed))
            n = n + 1;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    UpdateCpuMonitor();
    stop = true;
    burner.join();
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double ownLoad = (ProcessCpuMs() - cpuBefore) / (wallMs * ProcStatCpus()) * 100.0;
    StopCpuSampler();
    EXPECT_GE(CpuHistory[1], 0.8 * ownLoad) << monitors::Cpu.text << " own load " << ownLoad;
    EXPECT_GT(CpuHistory[1], 0) << monitors::Cpu.text;
    EXPECT_NE(AppState.CpuIdleCount, sinceBoot); // a new reading, not the start-up figure
}

// A refresh of all monitors right after a tick has too few clock ticks to measure: it keeps
// the figure of the tick instead of reading the machine as idle.
TEST(CpuSampler, ReadingRightAfterAReadingKeepsTheFigure) {
    FreshState();
    StartCpuSampler();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    SampleCpuIdle();
    AppState.CpuIdleCount = 12345;
    SampleCpuIdle();
    EXPECT_EQ(AppState.CpuIdleCount, 12345u);
    StopCpuSampler();
}

} // namespace
