// SPDX-License-Identifier: MIT
#include "platform/queues.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <mqueue.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string UniqueName(const char* tag) {
    return std::string("korvane_") + tag + "_" + std::to_string(getpid());
}

// A message queue made the way another program makes one, removed at the end.
struct PosixQueue {
    // A POSIX queue name starts with a slash, added here once for both open and unlink. O_EXCL
    // makes a name already in use fail instead of joining that queue. A failure only shows in mq,
    // so each test asserts on it before going on.
    explicit PosixQueue(const std::string& name) : name("/" + name) {
        mq_attr attr{};
        // Room for eight messages of up to 64 bytes; the full-queue test depends on the eight.
        attr.mq_maxmsg = 8;
        attr.mq_msgsize = 64;
        // The member has the slash, the parameter of the same name does not, hence this->.
        mq = mq_open(this->name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600, &attr);
    }
    ~PosixQueue() {
        if (mq != static_cast<mqd_t>(-1))
            mq_close(mq);
        mq_unlink(name.c_str());
    }
    // Reads the number waiting from the queue's attributes, which receives nothing.
    long Count() const {
        mq_attr attr{};
        mq_getattr(mq, &attr);
        return attr.mq_curmsgs;
    }
    std::string name;
    mqd_t mq;
};

} // namespace

TEST(Queues, CountIsTheMessagesWaitingAndQueryingTakesNone) {
    std::string name = UniqueName("three");
    PosixQueue q(name);
    ASSERT_NE(q.mq, static_cast<mqd_t>(-1));
    // The length is fixed at 3, so "three" goes out as "thr"; only the number of messages matters
    // here.
    for (const char* m : {"one", "two", "three"})
        ASSERT_EQ(mq_send(q.mq, m, 3, 0), 0);

    HQUEUE hq = 0;
    ASSERT_EQ(DosOpenQueue(nullptr, &hq, "\\QUEUES\\" + name), NO_ERROR);
    ASSERT_NE(hq, 0u);
    // A query that took messages off the queue would report fewer than 3 in the second round.
    for (int round = 0; round < 2; ++round) {
        uint32_t count = 99;
        ASSERT_EQ(DosQueryQueue(hq, &count), NO_ERROR);
        EXPECT_EQ(count, 3u);
    }
    EXPECT_EQ(DosCloseQueue(hq), NO_ERROR);
    EXPECT_EQ(q.Count(), 3); // open, query and close left every message in place
    // Closing a queue that was only opened does not remove it.
    ASSERT_EQ(DosOpenQueue(nullptr, &hq, "\\queues\\" + name), NO_ERROR);
    EXPECT_EQ(DosCloseQueue(hq), NO_ERROR);
}

TEST(Queues, NamesAndErrors) {
    // Only the prefix is dropped, in either case. Later backslashes stay in the name, since they
    // are ordinary characters to POSIX.
    EXPECT_EQ(MessageQueueName("\\QUEUES\\APP\\Q1"), "/APP\\Q1");
    EXPECT_EQ(MessageQueueName("\\queues\\x"), "/x");
    EXPECT_EQ(MessageQueueName("\\queues\\"), "");
    EXPECT_EQ(MessageQueueName("\\pipes\\x"), "");
    // A slash after the leading one is not allowed in a queue name, so the result is empty, as for
    // a missing name or a foreign prefix.
    EXPECT_EQ(MessageQueueName("\\queues\\a/b"), "");

    // Starts nonzero to show that a failed open sets the handle to 0.
    HQUEUE hq = 7;
    EXPECT_EQ(DosOpenQueue(nullptr, &hq, "\\QUEUES\\" + UniqueName("missing")),
              ERROR_QUE_NAME_NOT_EXIST);
    EXPECT_EQ(hq, 0u);
    EXPECT_EQ(DosOpenQueue(nullptr, &hq, "\\pipes\\x"), ERROR_QUE_INVALID_NAME);
    uint32_t count;
    EXPECT_EQ(DosQueryQueue(12345, &count), ERROR_QUE_INVALID_HANDLE);
    EXPECT_EQ(DosCloseQueue(12345), ERROR_QUE_INVALID_HANDLE);
}

TEST(Queues, CreateWriteAndRemoveOnClose) {
    std::string name = "\\QUEUES\\" + UniqueName("own");
    HQUEUE owner = 0, reader = 0;
    ASSERT_EQ(DosCreateQueue(&owner, QUE_FIFO, name), NO_ERROR);
    // The name is taken while the owner has it; reader is used again below for a plain open.
    EXPECT_EQ(DosCreateQueue(&reader, QUE_FIFO, name), ERROR_QUE_DUPLICATE);
    ASSERT_EQ(DosWriteQueue(owner, 0, 5, "hello", 0), NO_ERROR);
    // No data and a null pointer still make a message, so the count below is 2.
    ASSERT_EQ(DosWriteQueue(owner, 0, 0, nullptr, 3), NO_ERROR);

    ASSERT_EQ(DosOpenQueue(nullptr, &reader, name), NO_ERROR);
    uint32_t count = 0;
    ASSERT_EQ(DosQueryQueue(reader, &count), NO_ERROR);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(DosCloseQueue(reader), NO_ERROR);

    // The reader's close left the queue in place; the creator's close removes the name, so the
    // next open finds nothing.
    EXPECT_EQ(DosCloseQueue(owner), NO_ERROR);
    EXPECT_EQ(DosOpenQueue(nullptr, &reader, name), ERROR_QUE_NAME_NOT_EXIST);
}

TEST(Queues, FullQueueRefusesWithoutBlocking) {
    std::string name = UniqueName("full");
    PosixQueue q(name);
    ASSERT_NE(q.mq, static_cast<mqd_t>(-1));
    HQUEUE hq = 0;
    ASSERT_EQ(DosOpenQueue(nullptr, &hq, "\\QUEUES\\" + name), NO_ERROR);
    // Eight writes reach mq_maxmsg exactly. Nobody reads, so a ninth write that waited for room
    // would hang the test.
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(DosWriteQueue(hq, 0, 1, "x", 0), NO_ERROR);
    EXPECT_EQ(DosWriteQueue(hq, 0, 1, "x", 0), ERROR_QUE_NO_MEMORY);
    DosCloseQueue(hq);
}

TEST(Queues, OwnerIsAnotherProcessHoldingIt) {
    std::string name = UniqueName("held");
    PosixQueue q(name);
    ASSERT_NE(q.mq, static_cast<mqd_t>(-1));
    // ready tells the parent that the child is running; release keeps the child alive while its
    // ownership is looked up.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Keeps the inherited queue descriptor open until told to go.
        char c = 1;
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        // Leaves without running destructors: the child's copy of q would otherwise unlink the
        // queue the parent is still using.
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    PID owner = 0;
    HQUEUE hq = 0;
    EXPECT_EQ(DosOpenQueue(&owner, &hq, "\\QUEUES\\" + name), NO_ERROR);
    // This process has the queue open as well, yet the child is the one reported.
    EXPECT_EQ(owner, static_cast<PID>(child));
    DosCloseQueue(hq);
    (void)!write(release[1], &c, 1);
    // The release byte must be written first. The child holds its own copy of the write end, so it
    // would never see end of file and this wait would not return.
    waitpid(child, nullptr, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);
}

// A name typed in another case finds a queue named all in lower or all in upper case, with
// or without the queue file system to list.
TEST(Queues, LowerAndUpperCaseOfTheNameAreTried) {
    struct Case {
        std::string queue, typed;
    };
    const std::string tag = std::to_string(getpid());
    // Neither typed name is exact. "KORVANE_Lower_" matches only once lowered and "korvane_upper_"
    // only once raised; the digits of the tag have no case.
    const Case cases[] = {{"korvane_lower_" + tag, "KORVANE_Lower_" + tag},
                          {"KORVANE_UPPER_" + tag, "korvane_upper_" + tag}};
    for (const Case& c : cases) {
        PosixQueue q(c.queue);
        ASSERT_NE(q.mq, static_cast<mqd_t>(-1));
        ASSERT_EQ(mq_send(q.mq, "a", 1, 0), 0);
        HQUEUE hq = 0;
        uint32_t count = 0;
        ASSERT_EQ(DosOpenQueue(nullptr, &hq, "\\QUEUES\\" + c.typed), NO_ERROR) << c.typed;
        EXPECT_EQ(DosQueryQueue(hq, &count), NO_ERROR);
        EXPECT_EQ(count, 1u) << c.typed;
        DosCloseQueue(hq);
    }
    HQUEUE hq = 0;
    EXPECT_EQ(DosOpenQueue(nullptr, &hq, "\\QUEUES\\korvane_none_" + tag),
              ERROR_QUE_NAME_NOT_EXIST);
}

// Through the queue file system a name matches in any case of the user's language; a byte
// that is no character (Latin-1 "Ü") matches only itself.
TEST(Queues, CaseInsensitiveLookupThroughTheQueueFileSystem) {
    struct Case {
        std::string queue, typed;
        bool found;
    };
    const std::string mixed = UniqueName("MixedCase");
    std::string upper = mixed;
    for (char& ch : upper)
        ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    const std::string tag = std::to_string(getpid());
    // The first two rows need case folding, the second of them beyond ASCII. In the third, the
    // lone byte DC is not valid UTF-8. Its literal is split after the escape because B and E are
    // hex digits and would be read as part of it.
    const Case cases[] = {
        {mixed, upper, true},
        {"korvane_Büro_" + tag, "KORVANE_BÜRO_" + tag, true},
        {"korvane_Über_" + tag,
         "KORVANE_\xDC"
         "BER_" +
             tag,
         false},
    };
    // Held by pointer so that growth of the vector does not copy a PosixQueue, whose destructor
    // would unlink a queue still in use.
    std::vector<std::unique_ptr<PosixQueue>> queues;
    for (const Case& c : cases) {
        queues.push_back(std::make_unique<PosixQueue>(c.queue));
        ASSERT_NE(queues.back()->mq, static_cast<mqd_t>(-1)) << c.queue;
        ASSERT_EQ(mq_send(queues.back()->mq, "a", 1, 0), 0);
    }
    // The lookup lists /dev/mqueue. Where it is not mounted, the child mounts it in a mount
    // namespace of its own (over a private /dev), so the machine's mounts stay as they are.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // Assertions in the child would not reach the parent's test result, so the child reports
    // through its exit status alone.
    if (child == 0) {
        struct stat st {};
        if (stat("/dev/mqueue", &st) != 0) {
            // The mounts are made private first so that nothing done here spreads back. The tmpfs
            // gives a writable /dev for the new directory. Queues belong to the IPC namespace,
            // which is not changed, so the parent's queues show up in the new mount.
            if (unshare(CLONE_NEWNS) != 0 ||
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", "/dev", "tmpfs", 0, nullptr) != 0 || mkdir("/dev/mqueue", 0755) ||
                mount("mqueue", "/dev/mqueue", "mqueue", 0, nullptr) != 0)
                _exit(77);
        }
        for (size_t i = 0; i < std::size(cases); ++i) {
            HQUEUE hq = 0;
            uint32_t count = 0;
            const APIRET rc = DosOpenQueue(nullptr, &hq, "\\QUEUES\\" + cases[i].typed);
            const bool ok = cases[i].found ? rc == NO_ERROR &&
                                                 DosQueryQueue(hq, &count) == NO_ERROR && count == 1
                                           : rc == ERROR_QUE_NAME_NOT_EXIST;
            // Counts from 1 because 0 means success: a failure in the first row exits with 1 and
            // is printed as case 0.
            if (!ok)
                _exit(int(i) + 1); // the case that failed
            if (rc == NO_ERROR)
                DosCloseQueue(hq);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // With three cases the failure codes are 1 to 3, so 77 cannot be mistaken for one of them.
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no /dev/mqueue and no mount namespace to make one in";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "case " << WEXITSTATUS(status) - 1 << " failed";
    // Without the queue file system only the exact name is found.
    HQUEUE hq = 0;
    struct stat st {};
    // The child's mount was its own, so this process still sees none. The queue's name is in mixed
    // case, which neither the lowered nor the raised spelling equals.
    if (stat("/dev/mqueue", &st) != 0) {
        EXPECT_EQ(DosOpenQueue(nullptr, &hq, "\\QUEUES\\" + upper), ERROR_QUE_NAME_NOT_EXIST);
    }
}
