// SPDX-License-Identifier: MIT
// The spool worker: KORVANE's spooler calls made off the GUI thread. Against a private cupsd
// the field, the menus and an action come through the worker; against a server that drips
// its reply, nothing the GUI thread calls waits, and stopping ends at once. Stopping ends the
// spooler's waits for the whole process, so it comes last.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "core/appstate.h"
#include "cupsd_harness.h"
#include "fixture.h"
#include "monitors/spool.h"
#include "services/spool_queues.h"
#include "services/spool_worker.h"

namespace {

using Clock = std::chrono::steady_clock;
using cupsd_harness::Cupsd;
using cupsd_harness::HostileServer;

// What the worker posts to the GUI thread; the test's thread plays that part.
std::mutex g_postedMutex;
std::deque<std::function<void()>> g_posted;

void Post(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(g_postedMutex);
    g_posted.push_back(std::move(fn));
}

// Runs what was posted until until() holds (true) or 10 s pass (false).
bool RunPostedUntil(const std::function<bool()>& until) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard<std::mutex> lock(g_postedMutex);
            batch.swap(g_posted);
        }
        for (auto& fn : batch)
            fn();
        if (until())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

TEST(SpoolBackoff, DoublesUpToAMinute) {
    struct Case {
        int refresh, failed, wait;
    } cases[] = {{4, 0, 4},   {4, 1, 8},   {4, 2, 16}, {4, 3, 32}, {4, 4, 60},
                 {4, 40, 60}, {60, 0, 60}, {3, 5, 60}, {0, 0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(SpoolBackoffSeconds(c.refresh, c.failed), c.wait) << c.refresh << " " << c.failed;
}

// A pass wakes the GUI thread only when the field would change: each thing the field reads
// of a pass tells two passes apart; the menus' queues do not.
TEST(SpoolWorker, APassThatChangesNothingShownPostsNothing) {
    SpoolSnapshot base;
    base.taken = true;
    base.watchedRc = 0;
    base.jobs = {2, 0};
    base.jobQueues = {"AQueue", "BQueue"};
    base.localRc = 0;
    base.local = {{"AQueue", "Laser", "/dev/null"}};
    struct Case {
        const char* name;
        std::function<void(SpoolSnapshot&)> change;
        bool same;
    } cases[] = {
        {"nothing", [](SpoolSnapshot&) {}, true},
        {"the menus' queues", [](SpoolSnapshot& s) { s.local.clear(); }, true},
        {"the local answer", [](SpoolSnapshot& s) { s.localRc = NERR_SpoolerNotLoaded; }, true},
        {"not taken", [](SpoolSnapshot& s) { s.taken = false; }, false},
        {"another computer", [](SpoolSnapshot& s) { s.watched = "\\\\other"; }, false},
        {"its answer", [](SpoolSnapshot& s) { s.watchedRc = NERR_SpoolerNotLoaded; }, false},
        {"a count", [](SpoolSnapshot& s) { s.jobs[1] = 1; }, false},
        {"a queue gone",
         [](SpoolSnapshot& s) {
             s.jobs.pop_back();
             s.jobQueues.pop_back();
         },
         false},
        {"a queue's name", [](SpoolSnapshot& s) { s.jobQueues[0] = "CQueue"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpoolSnapshot other = base;
        c.change(other);
        EXPECT_EQ(SameSpoolField(base, other), c.same);
        EXPECT_EQ(SameSpoolField(other, base), c.same);
    }
}

TEST(SpoolWorker, AsksOffTheGuiThreadAndEndsAtOnce) {
    Cupsd cupsd;
    ASSERT_TRUE(cupsd.Start()) << cupsd.Error();
    for (const cupsd_harness::QueueSpec& q :
         {cupsd_harness::QueueSpec{"AQueue", "file:/dev/null", "Laser \x1b[31m", {}, true, 2},
          cupsd_harness::QueueSpec{"BQueue", "file:/dev/null", "Inkjet", {}, false, 0}})
        ASSERT_TRUE(cupsd.AddQueue(q)) << cupsd.Error();
    cupsd.UseAsDefault(); // read by the worker's thread when it starts
    FreshState();
    AppState.Settings.MonitorOn[MonSpool] = 1;
    AppState.Settings.SpoolRefresh = 3;
    CopyText(AppState.Settings.SpoolComputer, sizeof AppState.Settings.SpoolComputer, "Local");
    StartSpoolWorker(Post, ShowSpoolSnapshot);

    // The field reads the latest pass: nothing yet, then the worker's.
    RunMonitor(monitors::Spool);
    EXPECT_TRUE(RunPostedUntil([] {
        return std::string(monitors::Spool.reading.text) == "Spl: 2/0";
    })) << monitors::Spool.reading.text;
    std::vector<QueueMenuEntry> hold;
    ASSERT_EQ(FillQueueMenu(IDM_HOLDQUEUE, IDM_HOLDQUEUEFIRST, hold), 0u);
    ASSERT_EQ(hold.size(), 2u);
    EXPECT_EQ(hold[0].label, "/dev/null: Laser \\e[31m"); // the server's text, made visible
    EXPECT_EQ(hold[0].queueName, "AQueue");

    // An action runs on the worker; its failure is shown only once the GUI thread runs the
    // posted outcome.
    MessageCapture messages;
    EXPECT_EQ(ActOnQueue(0, hold, hold[1].id, IDM_HOLDQUEUE), 0u);
    EXPECT_TRUE(RunPostedUntil([&] { return cupsd.Stopped("BQueue"); }));
    ASSERT_EQ(cupsd.Client({"lpadmin", "-x", "BQueue"}).exitCode, 0);
    EXPECT_EQ(ActOnQueue(0, hold, hold[1].id, IDM_RELEASEQUEUE), 0u);
    EXPECT_TRUE(messages.messages().empty());
    ASSERT_TRUE(RunPostedUntil([&] { return !messages.messages().empty(); }));
    EXPECT_EQ(messages.messages()[0].text, "Releasing Queue: BQueue");
    // ... and the pass after it shows the queue gone.
    EXPECT_TRUE(RunPostedUntil([] {
        return std::string(monitors::Spool.reading.text) == "Spl: 2";
    })) << monitors::Spool.reading.text;

    // A watched computer that drips its reply: the worker waits, the GUI thread does not.
    HostileServer drip;
    ASSERT_TRUE(drip.Start("drip"));
    CopyText(AppState.Settings.SpoolComputer, sizeof AppState.Settings.SpoolComputer,
             drip.Computer().c_str());
    auto start = Clock::now();
    RunMonitor(monitors::Spool);
    EXPECT_STREQ(monitors::Spool.reading.text, "Spl: ?"); // no pass has answered for it yet
    EXPECT_EQ(FillQueueMenu(IDM_HOLDQUEUE, IDM_HOLDQUEUEFIRST, hold), 0u);
    EXPECT_LT(Seconds(start), 0.1);
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // well inside the drip
    start = Clock::now();
    StopSpoolWorker();
    EXPECT_LT(Seconds(start), 0.2);
    EXPECT_FALSE(SpoolWorkerRunning());
}

} // namespace
