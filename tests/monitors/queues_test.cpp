// SPDX-License-Identifier: MIT
// The queue monitors on real POSIX message queues.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <mqueue.h>
#include <string>
#include <unistd.h>

#include "core/appstate.h"
#include "fixture.h"
#include "monitors/queues.h"

namespace {

// A message queue holding `messages` messages, removed afterwards.
class MessageQueue {
  public:
    // Sends at most as many messages as mq_maxmsg allows: the queue is opened without O_NONBLOCK,
    // so a ninth mq_send would block the test.
    MessageQueue(const std::string& name, int messages) : name_("/" + name) {
        mq_attr attr{};
        attr.mq_maxmsg = 8;
        attr.mq_msgsize = 32;
        // A leftover queue of the same name would make the O_EXCL open fail.
        mq_unlink(name_.c_str());
        mqd_t q = mq_open(name_.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600, &attr);
        ok_ = q != (mqd_t)-1;
        // Stops at the first failed send; ok() then reports false. The 7 bytes are the word
        // without its terminator.
        for (int i = 0; ok_ && i < messages; ++i)
            ok_ = mq_send(q, "element", 7, 0) == 0;
        // Closing only gives up the descriptor; the queue and its messages last until the
        // destructor unlinks the name.
        if (q != (mqd_t)-1)
            mq_close(q);
    }
    ~MessageQueue() { mq_unlink(name_.c_str()); }
    bool ok() const { return ok_; }
    // Reads the count from the queue's attributes, so checking it receives nothing.
    long Waiting() const {
        mqd_t q = mq_open(name_.c_str(), O_RDONLY);
        mq_attr attr{};
        mq_getattr(q, &attr);
        mq_close(q);
        return attr.mq_curmsgs;
    }

  private:
    std::string name_;
    bool ok_ = false;
};

TEST(QueueMonitors, TextsWithEitherOrBothQueues) {
    // The process id keeps test runs at the same time from sharing queues.
    const std::string base = "korvane-mon-" + std::to_string(getpid());
    MessageQueue three(base + "-a", 3);
    MessageQueue five(base + "-b", 5);
    ASSERT_TRUE(three.ok() && five.ok()) << std::strerror(errno);
    // The two prefixes differ in case on purpose: both must be recognised.
    const std::string a = "\\QUEUES\\" + base + "-a";
    const std::string b = "\\queues\\" + base + "-b";
    const std::string missing = "\\QUEUES\\" + base + "-missing";

    struct Case {
        // One monitor alone writes a blank after the colon; with both on it is dropped.
        bool one, two;
        std::string name1, name2;
        const char* text;
    } cases[] = {
        {true, false, a, b, "q1: 3"},
        {false, true, a, b, "q2: 5"},
        {true, true, a, b, "q1:3 q2:5"},
        {true, true, b, a, "q1:5 q2:3"},
        {true, true, missing, b, "q1:? q2:5"},
        {true, false, "\\queues\\?", b, "q1: ?"}, // the default name: no such queue
        {false, true, a, "NOTAQUEUE", "q2: ?"},
        {false, false, a, b, ""},
    };
    for (const Case& c : cases) {
        FreshState();
        AppState.Settings.MonitorOn[MonQueue1] = c.one;
        AppState.Settings.MonitorOn[MonQueue2] = c.two;
        CopyText(AppState.Settings.Queue1Name, sizeof AppState.Settings.Queue1Name,
                 c.name1.c_str());
        CopyText(AppState.Settings.Queue2Name, sizeof AppState.Settings.Queue2Name,
                 c.name2.c_str());
        // Old text shows that the update rewrites the slot even with both monitors off, where it
        // must end up empty.
        CopyText(monitors::Queues.text, SlotSize, "stale");
        UpdateQueueMonitors();
        EXPECT_STREQ(monitors::Queues.text, c.text) << c.name1 << " " << c.name2;
    }
    // Watching never takes an element.
    EXPECT_EQ(three.Waiting(), 3);
    EXPECT_EQ(five.Waiting(), 5);
}

} // namespace
