// SPDX-License-Identifier: MIT
// The spool monitor and the print-queue menus against a private CUPS scheduler with queued
// jobs. One scheduler serves the whole binary.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/appstate.h"
#include "cupsd_harness.h"
#include "fixture.h"
#include "monitors/spool.h"

namespace {

using cupsd_harness::Cupsd;
using cupsd_harness::QueueSpec;

// Made before the first test of the suite and deleted after the last. Queues added or removed by
// one test are seen by the next, so each test must put back the three starting queues.
Cupsd* g_cupsd = nullptr;

class SpoolMonitor : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        g_cupsd = new Cupsd;
        // A failure here does not stop the suite from running; the Running() check in SetUp then
        // fails each test.
        if (!g_cupsd->Start()) {
            ADD_FAILURE() << "cupsd: " << g_cupsd->Error();
            return;
        }
        // The local spooler of this process is the test's own scheduler.
        g_cupsd->UseAsDefault();
        // The last figure is the number of queued jobs: 2, 0 and 11, which give the "2/0/11" and
        // the total of 13 below.
        const QueueSpec queues[] = {
            {"AQueue", "file:/dev/null", "Laser printer", {}, true, 2},
            {"BQueue", "file:/dev/null", "Inkjet", {}, true, 0},
            {"CQueue", "file:/dev/null", "Plotter", {}, true, 11},
        };
        for (const QueueSpec& q : queues)
            if (!g_cupsd->AddQueue(q))
                ADD_FAILURE() << g_cupsd->Error();
    }
    static void TearDownTestSuite() {
        delete g_cupsd;
        g_cupsd = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(g_cupsd && g_cupsd->Running());
        FreshState();
        // Must follow FreshState, which turns every monitor off.
        AppState.Settings.MonitorOn[MonSpool] = 1;
        CopyText(AppState.Settings.SpoolComputer, sizeof AppState.Settings.SpoolComputer, "Local");
    }
    static void AddQueues(const std::vector<QueueSpec>& queues) {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        for (const QueueSpec& q : queues)
            ASSERT_TRUE(g_cupsd->AddQueue(q)) << g_cupsd->Error();
    }
    static void DeleteQueue(const std::string& name) {
        ASSERT_EQ(g_cupsd->Client({"lpadmin", "-x", name}).exitCode, 0);
    }
    // The pointer leads into the caller's vector and is valid only until that vector is refilled.
    // Null means the queue has no entry.
    static const QueueMenuEntry* Entry(const std::vector<QueueMenuEntry>& entries,
                                       const std::string& queue) {
        for (const QueueMenuEntry& e : entries)
            if (e.queueName == queue)
                return &e;
        return nullptr;
    }
};

TEST_F(SpoolMonitor, JobsPerQueueAndInTotal) {
    ASSERT_EQ(g_cupsd->QueueNames(), (std::vector<std::string>{"AQueue", "BQueue", "CQueue"}));
    struct Case {
        const char* computer;
        int total;
        const char* text;
    } cases[] = {
        {"Local", 0, "Spl: 2/0/11"},  {"LOCAL", 1, "Spl: 13"}, {"", 0, "Spl: 2/0/11"},
        {nullptr, 0, "Spl: 2/0/11"},  // the scheduler named as the computer
        {"127.0.0.1:9", 0, "Spl: ?"}, // nobody there
    };
    for (const Case& c : cases) {
        const std::string computer = c.computer ? c.computer : g_cupsd->Socket();
        CopyText(AppState.Settings.SpoolComputer, sizeof AppState.Settings.SpoolComputer,
                 computer.c_str());
        AppState.Settings.TotalAllQueues = c.total;
        RunMonitor(monitors::Spool);
        EXPECT_STREQ(monitors::Spool.reading.text, c.text) << computer;
    }
}

TEST_F(SpoolMonitor, QueueMenusAndCommands) {
    AddQueues({
        {"DNetQ", "ipp://127.0.0.1:9/printers/remote", "Remote office", {}, true, 0},
        {"ETwin", "file:/dev/null", "Twin", {}, true, 1},
        {"FTwin", "file:/dev/null", "Twin", {}, true, 1},
        {"GQueue", "file:/dev/null", "Seventh", {}, true, 0},
    });

    std::vector<QueueMenuEntry> print, purge;
    ASSERT_EQ(FillQueueMenu(IDM_PRINTLIST, IDM_PRINTLISTFIRST, print), 0u);
    ASSERT_EQ(FillQueueMenu(IDM_PURGEQUEUE, IDM_PURGEQUEUEFIRST, purge), 0u);
    ASSERT_EQ(purge.size(), QueueMenuEntries); // seven queues, six acting entries
    EXPECT_EQ(Entry(purge, "GQueue"), nullptr);
    EXPECT_EQ(purge[0].id, IDM_PURGEQUEUEFIRST);
    EXPECT_EQ(purge[0].label, "/dev/null: Laser printer");
    EXPECT_FALSE(purge[0].disabled);
    const QueueMenuEntry* net = Entry(purge, "DNetQ");
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->label, "LAN: Remote office");
    EXPECT_TRUE(net->disabled);
    EXPECT_FALSE(Entry(print, "DNetQ")->disabled); // printing to it is still offered

    // Two queues with one description: each entry acts on its own queue.
    const QueueMenuEntry* second = Entry(purge, "FTwin");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->label, "/dev/null: Twin");
    MessageCapture messages;
    EXPECT_EQ(ActOnQueue(0, purge, second->id, IDM_PURGEQUEUE), 0u);
    EXPECT_EQ(g_cupsd->ActiveJobs("FTwin"), 0);
    EXPECT_EQ(g_cupsd->ActiveJobs("ETwin"), 1);

    std::vector<QueueMenuEntry> release, hold;
    ASSERT_EQ(FillQueueMenu(IDM_RELEASEQUEUE, IDM_RELEASEQUEUEFIRST, release), 0u);
    ASSERT_EQ(FillQueueMenu(IDM_HOLDQUEUE, IDM_HOLDQUEUEFIRST, hold), 0u);
    EXPECT_EQ(ActOnQueue(0, release, Entry(release, "BQueue")->id, IDM_RELEASEQUEUE), 0u);
    EXPECT_FALSE(g_cupsd->Stopped("BQueue"));
    EXPECT_EQ(ActOnQueue(0, hold, Entry(hold, "BQueue")->id, IDM_HOLDQUEUE), 0u);
    EXPECT_TRUE(g_cupsd->Stopped("BQueue"));
    EXPECT_EQ(ActOnQueue(0, hold, IDM_HOLDQUEUEFIRST + 9, IDM_HOLDQUEUE), 0u); // no entry
    EXPECT_TRUE(messages.messages().empty());

    // A queue that went away after the menu was filled: the error names it.
    DeleteQueue("ETwin");
    EXPECT_NE(ActOnQueue(0, purge, Entry(purge, "ETwin")->id, IDM_PURGEQUEUE), 0u);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_NE(messages.messages()[0].rc, 0u);
    EXPECT_EQ(messages.messages()[0].text, "Purging Queue: ETwin");

    for (const char* q : {"DNetQ", "FTwin", "GQueue"})
        DeleteQueue(q);
}

// More queues than the first buffer holds: the buffer grows, the counts stay true.
TEST_F(SpoolMonitor, ManyQueues) {
    std::vector<QueueSpec> queues;
    for (int i = 0; i < 25; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "Q%02d", i);
        queues.push_back({name, "file:/dev/null", std::string(80, 'd') + name, {}, true, 0});
    }
    AddQueues(queues);
    AppState.Settings.TotalAllQueues = 1;
    RunMonitor(monitors::Spool);
    EXPECT_STREQ(monitors::Spool.reading.text, "Spl: 13");
    AppState.Settings.TotalAllQueues = 0;
    RunMonitor(monitors::Spool);
    EXPECT_STREQ(monitors::Spool.reading.text, "Spl: 2/0/11/0/0/0/0/0/0/0/0/0/0/0/+");
    for (const QueueSpec& q : queues)
        DeleteQueue(q.name);
}

} // namespace
