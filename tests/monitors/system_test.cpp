// SPDX-License-Identifier: MIT
// Process counts, free memory and swap against the live system.
#include <cmath>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "core/appstate.h"
#include "fixture.h"
#include "monitors/memory.h"
#include "monitors/processes.h"
#include "monitors/swap.h"
#include "platform/configsys.h"
#include "platform/drives.h"
#include "platform/sysinfo.h"

namespace {

// Processes and threads as ps counts them, leaving out ps itself.
bool PsCounts(unsigned long& processes, unsigned long& threads) {
    processes = threads = 0;
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    char arg0[] = "ps", arg1[] = "-eLo", arg2[] = "pid=";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    pid_t child = 0;
    int rc = posix_spawnp(&child, "ps", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    FILE* out = fdopen(fds[0], "r");
    std::set<long> pids;
    long pid = 0;
    while (std::fscanf(out, "%ld", &pid) == 1) {
        if (pid == child)
            continue;
        pids.insert(pid);
        ++threads;
    }
    std::fclose(out);
    int status = 0;
    waitpid(child, &status, 0);
    processes = pids.size();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

uint64_t MeminfoBytes(const char* key) {
    std::ifstream f("/proc/meminfo");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0)
            return std::strtoull(line.c_str() + std::strlen(key), nullptr, 10) * 1024;
    return 0;
}

// The pid the kernel handed out last (processes and threads alike), from /proc/loadavg.
long LastPid() {
    std::ifstream f("/proc/loadavg");
    std::string a, b, c, tasks;
    long last = -1;
    f >> a >> b >> c >> tasks >> last;
    return last;
}

// Exactly what ps counts. Other tests start and end processes meanwhile: a reading is exact
// when no task but the two ps runs was created around it and ps saw the same before and after.
// On a machine that never stands still the reading is bounded instead: with k tasks created
// between the two ps runs, a count taken between them lies in [after - k, before + k], since
// only a task created meanwhile can be in it but not in the first run, or in the second but
// not in it.
TEST(ProcessSummary, CountsEqualPs) {
    FreshState();
    AppState.Settings.MonitorOn[MonProcess] = 1;
    struct Reading {
        unsigned long before = 0, beforeThreads = 0, after = 0, afterThreads = 0;
        unsigned long processes = 0, threads = 0;
        long created = -1; // tasks created between the two ps runs, the runs aside
    } best;
    RunMonitor(monitors::Processes); // a first count may list /proc; later ones may not need to
    for (int attempt = 0; attempt < 40 && best.created != 0; ++attempt) {
        Reading r;
        const long first = LastPid();
        if (!PsCounts(r.before, r.beforeThreads))
            GTEST_SKIP() << "no ps";
        RunMonitor(monitors::Processes);
        char tail = 0;
        ASSERT_EQ(std::sscanf(monitors::Processes.reading.text, "%lup %lu%c", &r.processes,
                              &r.threads, &tail),
                  3)
            << monitors::Processes.reading.text;
        EXPECT_EQ(tail, 't');
        ASSERT_TRUE(PsCounts(r.after, r.afterThreads));
        r.created = LastPid() - first - 2;
        if (r.created >= 0 && (best.created < 0 || r.created < best.created))
            best = r;
    }
    if (best.created < 0)
        GTEST_SKIP() << "the pid counter wrapped or moved backwards in every attempt";
    const unsigned long k = static_cast<unsigned long>(best.created);
    const std::string seen = std::to_string(best.processes) + "p " + std::to_string(best.threads) +
                             "t, ps before " + std::to_string(best.before) + "p " +
                             std::to_string(best.beforeThreads) + "t, after " +
                             std::to_string(best.after) + "p " + std::to_string(best.afterThreads) +
                             "t, " + std::to_string(k) + " tasks created meanwhile";
    EXPECT_LE(best.processes, best.before + k) << seen;
    EXPECT_GE(best.processes + k, best.after) << seen;
    EXPECT_LE(best.threads, best.beforeThreads + k) << seen;
    EXPECT_GE(best.threads + k, best.afterThreads) << seen;
}

void CountNow(unsigned long& processes, unsigned long& threads) {
    RunMonitor(monitors::Processes);
    ASSERT_EQ(std::sscanf(monitors::Processes.reading.text, "%lup %lut", &processes, &threads), 2);
}

// A count repeated while nothing changed may keep the last listing's figure; a process started
// or ended in between must be seen all the same.
TEST(ProcessSummary, ProcessStartedAndEndedBetweenCountsIsSeen) {
    FreshState();
    AppState.Settings.MonitorOn[MonProcess] = 1;
    bool still = false, seen = false;
    unsigned long p0 = 0, t0 = 0, p1 = 0, t1 = 0, p2 = 0, t2 = 0, p3 = 0, t3 = 0;
    for (int attempt = 0; attempt < 100 && !seen; ++attempt) {
        CountNow(p0, t0);
        CountNow(p1, t1); // nothing made in between: the same figures
        const long first = LastPid();
        pid_t child = fork();
        if (child == 0) {
            pause();
            _exit(0);
        }
        ASSERT_GT(child, 0);
        CountNow(p2, t2);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        CountNow(p3, t3);
        if (LastPid() != first + 1)
            continue; // other tasks were made meanwhile
        still = true;
        seen = p1 == p0 && t1 == t0 && p2 == p0 + 1 && t2 == t0 + 1 && p3 == p0 && t3 == t0;
    }
    if (!still)
        GTEST_SKIP() << "the process table never stood still";
    EXPECT_TRUE(seen) << p0 << "p " << t0 << "t, again " << p1 << "p " << t1 << "t, with the child "
                      << p2 << "p " << t2 << "t, after it " << p3 << "p " << t3 << "t";
}

TEST(FreeRam, ShowsMemoryAvailable) {
    FreshState();
    AppState.Settings.MonitorOn[MonFreeRam] = 1;
    RunMonitor(monitors::Ram);
    double megabytes = 0;
    unsigned percent = 0;
    ASSERT_EQ(std::sscanf(monitors::Ram.reading.text, "Ram: %lfm %u%%", &megabytes, &percent), 2)
        << monitors::Ram.reading.text;
    const double available = MeminfoBytes("MemAvailable:") / 1048576.0;
    const double total = MeminfoBytes("MemTotal:") / 1048576.0;
    EXPECT_NEAR(megabytes, available, available * 0.05) << monitors::Ram.reading.text;
    EXPECT_NEAR(percent, available / total * 100, 3.0) << monitors::Ram.reading.text;
}

class SwapMonitor : public ::testing::Test {
  protected:
    void SetUp() override {
        tmp.Dir("c");
        drives.emplace("KORVANE_DRIVES", ("C=" + (tmp / "c")).c_str());
        ReloadDriveMap();
        FreshState();
        AppState.Settings.MonitorOn[MonSwap] = 1;
    }
    void TearDown() override {
        drives.reset();
        ReloadDriveMap();
    }
    TempTree tmp;
    std::optional<ScopedEnv> drives;
};

TEST_F(SwapMonitor, SizeOfTheSwapFile) {
    tmp.Sparse("c/paging/swapper.dat", 3 * 1048576ull + 5);
    CopyText(AppState.SwapFilePath, sizeof AppState.SwapFilePath, "C:\\PAGING\\SWAPPER.DAT");
    RunMonitor(monitors::Swap);
    EXPECT_STREQ(monitors::Swap.reading.text, "Swp: 3m");

    tmp.Remove("c/paging/swapper.dat");
    RunMonitor(monitors::Swap);
    EXPECT_STREQ(monitors::Swap.reading.text, ""); // the named swap file is missing: no part
}

// No swap space is none in use: a true figure, not an empty field the line refills.
TEST_F(SwapMonitor, NoSwapSpaceReadsZero) {
    SwapFigures live;
    ASSERT_EQ(QuerySwapFigures(live), NO_ERROR);
    if (!live.areas.empty())
        GTEST_SKIP() << "the system has swap space";
    CopyText(AppState.SwapFilePath, sizeof AppState.SwapFilePath, DefaultSwapFilePath);
    RunMonitor(monitors::Swap);
    EXPECT_STREQ(monitors::Swap.reading.text, "Swp: 0m");
}

} // namespace
