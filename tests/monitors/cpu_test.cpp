// SPDX-License-Identifier: MIT
// The CPU meter: the load formula and its rounding, the history, the texts and the bar, and
// the reading of the kernel's own idle time, from a /proc and a clock the tests hand it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>

#include "core/appstate.h"
#include "fixture.h"
#include "monitors/cpu.h"
#include "monitors/cpu_sampler.h"

namespace {

using namespace std::chrono_literals;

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

// The monitor over a /proc of the test's own, whose stat file the test writes as its
// seconds pass, and a clock the test moves: no sleep, and the figures are the test's.
class CpuReading : public ::testing::Test {
  protected:
    void SetUp() override {
        root = open(proc.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(root, 0);
        Stat(0, 0);
    }
    void TearDown() override { close(root); }
    MonitorContext Context() const { return {.now = now, .procRoot = root}; }
    // The kernel's counts grow by so many ticks with the processors busy and idle.
    void Stat(uint64_t moreBusy, uint64_t moreIdle) {
        busy += moreBusy;
        idle += moreIdle;
        // user nice system idle iowait irq softirq steal guest guest_nice, then a processor's
        proc.File("stat", "cpu  " + std::to_string(busy / 2) + " 0 " +
                              std::to_string(busy - busy / 2) + " " + std::to_string(idle) +
                              " 0 0 0 0 0 0\ncpu0 1 2 3 4 0 0 0 0 0 0\n");
    }
    std::string Read(bool graph = false) {
        ReadCpu(Context(), state, graph, reading);
        return reading.text;
    }
    // A second passes with so many ticks busy and idle; the monitor reads at its end.
    std::string Second(uint64_t busyTicks, uint64_t idleTicks, bool graph = false) {
        Stat(busyTicks, idleTicks);
        now += 1s;
        return Read(graph);
    }
    uint64_t Figure(FigureKind kind) const {
        for (const ::Figure& f : reading.figures)
            if (f.kind == kind)
                return f.value;
        ADD_FAILURE() << "no figure " << int(kind);
        return 0;
    }

    TempTree proc{"cpu"};
    int root = -1;
    std::chrono::steady_clock::time_point now{};
    uint64_t busy = 0, idle = 0;
    CpuState state;
    Reading reading;
};

TEST_F(CpuReading, TextFromTheBusyShareOfEachSecond) {
    EXPECT_EQ(Read(), "CPU: 100%  1%"); // before the sampler's first reading: full load
    state.sampler.Start(Context());
    struct Case {
        uint64_t busy, idle;
        const char* text;
    } cases[] = {
        {7, 993, "CPU:  0%  1%"},   // 0.7 reads 0
        {15, 985, "CPU:  2%  1%"},  // 1.5 rounds up
        {995, 5, "CPU: 100%  3%"},  // 99.5 rounds to 100
        {0, 0, "CPU:  0%  3%"},     // no tick passed: nothing ran
        {250, 750, "CPU: 25%  3%"}, // the history holds 100 2 100 0 25: 227 / 60
    };
    for (const Case& c : cases)
        EXPECT_EQ(Second(c.busy, c.idle), c.text) << c.busy << "/" << c.idle;
    EXPECT_EQ(Figure(FigureKind::CpuBusyPercent), 25u);
    EXPECT_EQ(Figure(FigureKind::CpuBusyMinutePercent), 3u);
}

TEST_F(CpuReading, MeanClimbsOverTheFirstMinuteThenHolds) {
    state.sampler.Start(Context());
    for (int i = 1; i <= 59; ++i)
        Second(1000, 0);
    EXPECT_EQ(std::string(reading.text), "CPU: 100% 98%"); // 5900 / 60
    EXPECT_EQ(Second(1000, 0), "CPU: 100% 100%");
    EXPECT_EQ(Second(70, 930), "CPU:  7% 98%"); // the oldest 100 leaves, a 7 comes in
    EXPECT_EQ(state.history.sum, 59 * 100 + 7);
}

TEST_F(CpuReading, GraphReplacesTheLabel) {
    state.sampler.Start(Context());
    EXPECT_EQ(Second(70, 930, true), Bar(1) + " 7%  0%");
    EXPECT_EQ(reading.barCells, 1);                       // the reading says what the text draws
    EXPECT_EQ(Second(0, 1000, true), Bar(0) + " 0%  0%"); // all shade cells
    EXPECT_EQ(reading.barCells, 0);
    EXPECT_EQ(Second(0, 1000), "CPU:  0%  0%");
    EXPECT_EQ(reading.barCells, -1);
}

// The first figure is the busy percentage since the system started, not a full or an empty load.
TEST_F(CpuReading, FirstFigureIsTheShareSinceBoot) {
    Stat(300, 700);
    state.sampler.Start(Context());
    EXPECT_EQ(Read(), "CPU: 30%  0%");
}

// A refresh of all monitors right after a tick has too few clock ticks to measure, and a
// stat file that cannot be read says nothing: both keep the figure of the tick (each reading
// is a sample of the history all the same).
TEST_F(CpuReading, TooSoonOrUnreadableKeepsTheLastFigure) {
    state.sampler.Start(Context());
    EXPECT_EQ(Second(250, 750), "CPU: 25%  0%");
    Stat(1000, 0);
    now += 100ms;
    EXPECT_EQ(Read(), "CPU: 25%  0%");
    proc.Remove("stat");
    now += 1s;
    EXPECT_EQ(Read(), "CPU: 25%  1%");
    // Readable again: the figure since the last reading that worked.
    EXPECT_EQ(Second(0, 1000), "CPU: 50%  2%"); // 1000 busy, 1000 idle since then
}

TEST(BusyPercent, BetweenTwoReadingsOfProcStat) {
    CpuTimes a, b;
    ASSERT_TRUE(ParseCpuTimes("cpu  100 0 100 700 100 0 0 0 50 0\ncpu0 1 2 3 4\n", a));
    EXPECT_EQ(a.idle, 800u);   // idle + iowait
    EXPECT_EQ(a.total, 1000u); // guest time is inside user already
    ASSERT_TRUE(ParseCpuTimes("cpu  150 0 150 1000 100 0 0 0 60 0\n", b));
    EXPECT_EQ(BusyPercentBetween(a, b), 25.0); // 400 ticks passed, 300 of them idle
    EXPECT_EQ(BusyPercentBetween(a, a), 0.0);  // no tick: nothing ran
    EXPECT_EQ(BusyPercentBetween(b, a), 0.0);  // counts that went back say nothing
    // A half is a half, not a hair below it (145 / 1000 x 100 is 14.499999999999998).
    CpuTimes c;
    ASSERT_TRUE(ParseCpuTimes("cpu  245 0 100 1555 100 0 0 0 0 0\n", c));
    EXPECT_EQ(BusyPercentBetween(a, c), 14.5); // 145 of 1000 ticks busy
    EXPECT_EQ(CpuRoundedLoad(BusyPercentBetween(a, c)), 15.5);
    EXPECT_FALSE(ParseCpuTimes("intr 1 2 3\n", a));
    EXPECT_FALSE(ParseCpuTimes("cpu  1 2\n", a));
}

TEST(CpuMonitor, OffDoesNothing) {
    FreshState();
    AppState.Settings.MonitorOn[MonCpu] = 0;
    RunMonitor(monitors::Cpu);
    EXPECT_STREQ(monitors::Cpu.reading.text, "");
    EXPECT_TRUE(monitors::Cpu.reading.figures.empty());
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
        EXPECT_EQ(BuildBarGraph(buffer, c.value), c.full) << c.value;
        EXPECT_EQ(std::string(buffer), Bar(c.full)) << c.value;
        EXPECT_EQ(buffer[BarGraphSize], 'X');
    }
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

// The figure is live: one core kept busy by this process raises the load read from the
// kernel's /proc, at least by what this process alone adds (other work of the machine only
// adds more). The sampler starts no thread; the clock is the test's, the wait is for the
// burnt processor time, not for a time.
TEST(CpuSampler, BusyCoreRaisesTheLiveLoad) {
    const int threadsBefore = TaskCount();
    CpuState state;
    const auto t0 = std::chrono::steady_clock::now();
    state.sampler.Start({.now = t0});
    EXPECT_EQ(TaskCount(), threadsBefore);

    std::atomic<bool> stop{false};
    const double cpuBefore = ProcessCpuMs();
    std::thread burner([&stop] {
        volatile unsigned long n = 0;
        while (!stop.load(std::memory_order_relaxed))
            n = n + 1;
    });
    while (ProcessCpuMs() - cpuBefore < 400.0) {
    }
    Reading reading;
    ReadCpu({.now = t0 + 1s}, state, false, reading);
    stop = true;
    burner.join();
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const double ownLoad = (ProcessCpuMs() - cpuBefore) / (wallMs * ProcStatCpus()) * 100.0;
    EXPECT_GE(state.history.samples[0], 0.8 * ownLoad) << reading.text << " own load " << ownLoad;
    EXPECT_GT(state.history.samples[0], 0) << reading.text;
}

} // namespace
