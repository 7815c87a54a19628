// SPDX-License-Identifier: MIT
// The worker pattern: each answer reaches the poster (the GUI thread's part, played by the
// test's thread) in the order the requests were taken; a waiting request of the same key is
// replaced; a cancelled one posts nothing and its wait is ended by the abort; the deadline is
// read by the work.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "services/worker.h"

namespace {

// What the worker posted, run by the test's thread.
struct Mailbox {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<std::function<void()>> queue;

    GuiPoster Poster() {
        return [this](std::function<void()> fn) {
            std::lock_guard<std::mutex> lock(mutex);
            queue.push_back(std::move(fn));
            posted.notify_all();
        };
    }
    // Runs posted answers until until() holds; false after 10 s without it.
    bool RunUntil(const std::function<bool()>& until) {
        std::unique_lock<std::mutex> lock(mutex);
        const auto end = WorkClock::now() + std::chrono::seconds(10);
        while (!until()) {
            if (queue.empty() && !posted.wait_until(lock, end, [&] { return !queue.empty(); }))
                return false;
            auto fn = std::move(queue.front());
            queue.pop_front();
            lock.unlock();
            fn();
            lock.lock();
        }
        return true;
    }
};

// A gate the work waits at until the test opens it (or the abort does).
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false, reached = false;
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex);
        reached = true;
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
    }
    void WaitReached() {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return reached; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        cv.notify_all();
    }
};

TEST(Worker, AnswersInOrderAndReplacesAWaitingRequestOfItsKey) {
    Mailbox box;
    Gate gate;
    std::vector<std::string> answers;
    Worker worker(box.Poster());
    worker.Run(
        [&] {
            gate.Wait();
            return std::string("first");
        },
        [&](std::string s) { answers.push_back(s); });
    gate.WaitReached(); // the first is in hand: the rest wait behind it
    worker.Run([] { return std::string("old"); }, [&](std::string s) { answers.push_back(s); },
               "view");
    worker.Run([] { return std::string("plain"); }, [&](std::string s) { answers.push_back(s); });
    worker.Run([] { return std::string("new"); }, [&](std::string s) { answers.push_back(s); },
               "view");
    WorkRequest early;
    early.start = WorkClock::time_point::min(); // goes before the others that wait
    early.work = [&](const WorkToken&) {
        return GuiContinuation([&] { answers.push_back("early"); });
    };
    worker.Submit(std::move(early));
    gate.Open();
    ASSERT_TRUE(box.RunUntil([&] { return answers.size() == 4; }));
    EXPECT_EQ(answers, (std::vector<std::string>{"first", "early", "new", "plain"}));
}

TEST(Worker, CancelEndsTheWaitAndPostsNothing) {
    Mailbox box;
    Gate gate;
    std::atomic<bool> sawCancel{false};
    std::vector<std::string> answers;
    Worker worker(box.Poster(), [&] { gate.Open(); });
    WorkRequest r;
    r.work = [&](const WorkToken& token) {
        gate.Wait();
        sawCancel = token.Cancelled();
        return GuiContinuation([&] { answers.push_back("cancelled"); });
    };
    worker.Submit(std::move(r));
    worker.Run([] { return 0; }, [&](int) { answers.push_back("dropped"); });
    gate.WaitReached();
    worker.Cancel();
    // The worker goes on with later requests; the cancelled ones said nothing.
    worker.Run([] { return 0; }, [&](int) { answers.push_back("later"); });
    ASSERT_TRUE(box.RunUntil([&] { return !answers.empty(); }));
    EXPECT_TRUE(sawCancel);
    EXPECT_EQ(answers, std::vector<std::string>{"later"});
}

TEST(Worker, DeadlineAndStop) {
    Mailbox box;
    int remaining = -1, answered = 0;
    bool none = false;
    {
        Worker worker(box.Poster());
        WorkRequest bounded;
        bounded.deadline = std::chrono::seconds(5);
        bounded.work = [&](const WorkToken& token) {
            remaining = token.RemainingMs();
            return GuiContinuation([&] { ++answered; });
        };
        worker.Submit(std::move(bounded));
        WorkRequest unbounded;
        unbounded.work = [&](const WorkToken& token) {
            none = token.Deadline() == WorkClock::time_point::max();
            return GuiContinuation([&] { ++answered; });
        };
        worker.Submit(std::move(unbounded));
        ASSERT_TRUE(box.RunUntil([&] { return answered == 2; }));
        worker.Stop();
        EXPECT_TRUE(worker.Stopped());
        bool ran = false;
        worker.Run([&] { return ran = true; }, [](bool) {}); // after Stop: dropped
        EXPECT_FALSE(ran);
    }
    EXPECT_GT(remaining, 4000);
    EXPECT_LE(remaining, 5000);
    EXPECT_TRUE(none);
}

} // namespace
