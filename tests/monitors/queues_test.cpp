// SPDX-License-Identifier: MIT
// The queue monitors on real POSIX message queues.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <mqueue.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/appstate.h"
#include "fixture.h"
#include "monitors/queues.h"
#include "platform/queues.h"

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
    const std::string base = "korvane-mon-" + std::to_string(getpid());
    MessageQueue three(base + "-a", 3);
    MessageQueue five(base + "-b", 5);
    ASSERT_TRUE(three.ok() && five.ok()) << std::strerror(errno);
    const std::string a = "\\QUEUES\\" + base + "-a";
    const std::string b = "\\queues\\" + base + "-b";
    const std::string missing = "\\QUEUES\\" + base + "-missing";

    struct Case {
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
        CopyText(monitors::Queues.reading.text, SlotSize, "stale");
        RunMonitor(monitors::Queues);
        EXPECT_STREQ(monitors::Queues.reading.text, c.text) << c.name1 << " " << c.name2;
    }
    // Watching never takes an element.
    EXPECT_EQ(three.Waiting(), 3);
    EXPECT_EQ(five.Waiting(), 5);
}

// Runs argv, waits, returns its exit status (-1 when it did not exit).
int RunProgram(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The queue file system mounted where this test can watch it: the test runs again in a mount
// and IPC namespace of its own (as root, else as root of a user namespace), with the queue file
// system mounted on a temporary folder.
TEST(QueueMonitors, AbsentQueueShownOnceCreatedWhereTheFileSystemIsWatched) {
    const char* inside = std::getenv("KORVANE_MQUEUE_DIR");
    if (!inside) {
        TempTree tree;
        const std::string dir = tree.Path("mq");
        ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
        char self[PATH_MAX];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(n, 0);
        self[n] = 0;
        const std::string script = "mount -t mqueue none \"$1\" || exit 77; "
                                   "KORVANE_MQUEUE_DIR=\"$1\" exec \"$2\" "
                                   "--gtest_filter=QueueMonitors.AbsentQueueShownOnceCreated*";
        int rc = 77;
        for (std::vector<std::string> ns :
             {std::vector<std::string>{"unshare", "-m", "-i"},
              std::vector<std::string>{"unshare", "-r", "-m", "-i"}}) {
            std::vector<std::string> probe = ns;
            probe.insert(probe.end(), {"sh", "-c", "mount -t mqueue none \"$0\"", dir});
            if (RunProgram(probe) != 0)
                continue;
            ns.insert(ns.end(), {"sh", "-c", script, "sh", dir, self});
            rc = RunProgram(ns);
            break;
        }
        if (rc == 77)
            GTEST_SKIP() << "no mount namespace for a queue file system of our own";
        EXPECT_EQ(rc, 0);
        return;
    }
    ASSERT_EQ(QueueDirectory(), inside);

    // The watch itself: quiet until a queue comes, goes or changes its rights.
    QueueDirectoryWatch watch;
    EXPECT_TRUE(watch.Changed());
    ASSERT_TRUE(watch.Watching());
    EXPECT_FALSE(watch.Changed());
    {
        MessageQueue q("korvane-watch-w", 1);
        ASSERT_TRUE(q.ok());
        EXPECT_TRUE(watch.Changed());
        EXPECT_FALSE(watch.Changed());
        ASSERT_EQ(chmod((std::string(inside) + "/korvane-watch-w").c_str(), 0644), 0);
        EXPECT_TRUE(watch.Changed());
    }
    EXPECT_TRUE(watch.Changed()); // removed
    EXPECT_FALSE(watch.Changed());

    // The monitor: a queue created after it was found absent shows at the next refresh, and
    // one removed reads "?" again; so does one created in other letters.
    FreshState();
    AppState.Settings.MonitorOn[MonQueue1] = 1;
    AppState.Settings.MonitorOn[MonQueue2] = 1;
    CopyText(AppState.Settings.Queue1Name, sizeof AppState.Settings.Queue1Name,
             "\\QUEUES\\korvane-watch-a");
    CopyText(AppState.Settings.Queue2Name, sizeof AppState.Settings.Queue2Name, "\\queues\\?");
    RunMonitor(monitors::Queues);
    EXPECT_STREQ(monitors::Queues.reading.text, "q1:? q2:?");
    RunMonitor(monitors::Queues);
    EXPECT_STREQ(monitors::Queues.reading.text, "q1:? q2:?");
    {
        MessageQueue a("korvane-watch-a", 2);
        ASSERT_TRUE(a.ok());
        RunMonitor(monitors::Queues);
        EXPECT_STREQ(monitors::Queues.reading.text, "q1:2 q2:?");
    }
    RunMonitor(monitors::Queues);
    EXPECT_STREQ(monitors::Queues.reading.text, "q1:? q2:?");
    {
        MessageQueue upper("KORVANE-WATCH-A", 4);
        MessageQueue mark("?", 1);
        ASSERT_TRUE(upper.ok() && mark.ok());
        RunMonitor(monitors::Queues);
        EXPECT_STREQ(monitors::Queues.reading.text, "q1:4 q2:1");
    }
}

} // namespace
