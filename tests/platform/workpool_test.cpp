#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <sched.h>
#include <set>
#include <thread>
#include <vector>

#include "core_support.h"
#include "platform/workpool.h"

namespace {

TEST(WorkPool, EveryItemOnce) {
    for (size_t n : {0u, 1u, 5u, 1000u}) {
        std::vector<std::atomic<int>> seen(n);
        auto batch = StartBatch(n, [&](size_t i) { seen[i].fetch_add(1); });
        WaitForBatch(*batch);
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(seen[i].load(), 1) << i;
    }
}

TEST(WorkPool, BatchesFromSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                std::vector<std::atomic<int>> seen(64);
                auto batch = StartBatch(seen.size(), [&](size_t i) { seen[i].fetch_add(1); });
                size_t helped = 0;
                while (HelpWithBatch(*batch))
                    ++helped;
                WaitForBatch(*batch);
                for (auto& s : seen)
                    failures += s.load() != 1;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

// A batch started by an idle-time thread runs at idle time wherever it runs.
TEST(WorkPool, HelpersTakeOnTheStartersScheduling) {
    std::mutex m;
    std::set<int> policies;
    std::thread idle([&] {
        struct sched_param p {};
        ASSERT_EQ(sched_setscheduler(0, SCHED_IDLE, &p), 0);
        for (int round = 0; round < 20; ++round) {
            auto batch = StartBatch(200, [&](size_t) {
                volatile int spin = 0;
                for (int k = 0; k < 2000; ++k)
                    spin = spin + k;
                std::lock_guard<std::mutex> lock(m);
                policies.insert(sched_getscheduler(0));
            });
            WaitForBatch(*batch);
        }
    });
    idle.join();
    EXPECT_EQ(policies, std::set<int>{SCHED_IDLE});
}

// The helpers are not there in a forked child: its batches run on the child alone.
TEST(WorkPool, ForkedChildWorksAlone) {
    auto warm = StartBatch(100, [](size_t) {});
    WaitForBatch(*warm); // the helpers exist in this process now
    int rc = RunInChild([] {
        std::vector<std::atomic<int>> seen(500);
        auto batch = StartBatch(seen.size(), [&](size_t i) { seen[i].fetch_add(1); });
        WaitForBatch(*batch);
        for (auto& s : seen)
            if (s.load() != 1)
                return 1;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

} // namespace
