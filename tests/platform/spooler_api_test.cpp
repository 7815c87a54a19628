// SPDX-License-Identifier: MIT
// The six spooler calls against a private cupsd with queues whose devices go nowhere.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

#include "cupsd_suite.h"
#include "platform/spooler.h"

using cupsd_harness::Cupsd;
using cupsd_harness::QueueSpec;
using cupsd_harness::StandardQueues;
using cupsd_harness::Utf8Description;

namespace {

struct Buffer {
    std::unique_ptr<PRQINFO6[]> records; // the strictest alignment of the two records
    uint32_t size = 0;
    // Allocates one record more than the division gives, so a size that is no multiple of a record
    // is still covered and even 0 bytes give a real pointer. size keeps the exact number asked
    // for, which is what the calls are told.
    explicit Buffer(uint32_t bytes)
        : records(new PRQINFO6[bytes / sizeof(PRQINFO6) + 1]), size(bytes) {}
    void* data() { return records.get(); }
    // Null is outside, and so is the address just past the end. Only the start of a text is
    // checked, not where it ends.
    bool Holds(const void* p) const {
        auto* b = reinterpret_cast<const char*>(records.get());
        return p && static_cast<const char*>(p) >= b && static_cast<const char*>(p) < b + size;
    }
};

struct Enumeration {
    APIRET rc = 0;
    uint32_t returned = 0, total = 0, needed = 0;
};

// Without a buffer this passes null and size 0, which is the sizing call.
Enumeration Enumerate(const char* computer, Buffer* buffer) {
    Enumeration e;
    e.rc = SplEnumQueue(computer, 6, buffer ? buffer->data() : nullptr, buffer ? buffer->size : 0,
                        &e.returned, &e.total, &e.needed, nullptr);
    return e;
}

// The two-call sizing every caller does; the records of the queues in the server's order.
std::vector<PRQINFO6> Queues(const char* computer, Buffer*& keep, APIRET* rc = nullptr) {
    // The new buffer is handed over through keep also when the second call fails, and the caller
    // must delete it. The returned records are copies, but their text pointers still lead into
    // that buffer.
    Enumeration first = Enumerate(computer, nullptr);
    keep = new Buffer(first.needed);
    Enumeration second = Enumerate(computer, keep);
    if (rc)
        *rc = second.rc;
    const PRQINFO6* r = keep->records.get();
    return second.rc ? std::vector<PRQINFO6>{} : std::vector<PRQINFO6>(r, r + second.returned);
}

std::string Port(const char* computer, const char* printer, APIRET* rcOut = nullptr) {
    uint32_t needed = 0;
    SplQueryDevice(computer, printer, 3, nullptr, 0, &needed);
    Buffer b(needed);
    APIRET rc = SplQueryDevice(computer, printer, 3, b.data(), b.size, &needed);
    if (rcOut)
        *rcOut = rc;
    // The text lies in b, which goes away on return, so it is copied into the string first. A
    // failed call gives an empty string.
    return rc ? "" : reinterpret_cast<const PRDINFO3*>(b.data())->pszLogAddr;
}

class SpoolerApi : public cupsd_harness::CupsdSuite<true, true> {
  protected:
    std::vector<QueueSpec> StartingQueues() const override { return StandardQueues(); }
};

TEST_F(SpoolerApi, EnumQueueTwoCallSizing) {
    // The sizing call fails by design, yet it still reports how many queues there are and the room
    // they need.
    Enumeration sizing = Enumerate(nullptr, nullptr);
    EXPECT_EQ(sizing.rc, NERR_BufTooSmall);
    EXPECT_EQ(sizing.returned, 0u);
    EXPECT_EQ(sizing.total, 3u);
    // More than three bare records, because the texts take room as well.
    ASSERT_GT(sizing.needed, 3 * sizeof(PRQINFO6));

    // Room for the first two records and their texts only: whole records, more data.
    Buffer shortBy1(sizing.needed - 1);
    // One byte short costs the whole third record: two are returned, while total and needed still
    // describe all three.
    Enumeration partial = Enumerate(nullptr, &shortBy1);
    EXPECT_EQ(partial.rc, ERROR_MORE_DATA);
    EXPECT_EQ(partial.returned, 2u);
    EXPECT_EQ(partial.total, 3u);
    EXPECT_EQ(partial.needed, sizing.needed);
    EXPECT_STREQ(shortBy1.records[1].pszName, "LaserQ");
    EXPECT_TRUE(shortBy1.Holds(shortBy1.records[1].pszParms));

    // The record would fit but its texts would not. With no complete queue to return, the code is
    // NERR_BufTooSmall and not ERROR_MORE_DATA.
    Buffer oneRecord(sizeof(PRQINFO6));
    EXPECT_EQ(Enumerate(nullptr, &oneRecord).rc, NERR_BufTooSmall);

    Buffer exact(sizing.needed);
    Enumeration full = Enumerate(nullptr, &exact);
    EXPECT_EQ(full.rc, NO_ERROR);
    EXPECT_EQ(full.returned, 3u);
    EXPECT_EQ(full.total, 3u);
    // Texts with nothing to say must still be empty strings inside the buffer, since Holds refuses
    // null.
    for (uint32_t i = 0; i < full.returned; ++i) {
        const PRQINFO6& q = exact.records[i];
        for (const char* text :
             {q.pszName, q.pszSepFile, q.pszPrProc, q.pszParms, q.pszComment, q.pszPrinters,
              q.pszDriverName, q.pszRemoteComputerName, q.pszRemoteQueueName})
            EXPECT_TRUE(exact.Holds(text)) << "queue " << i;
    }

    // The buffer is large enough, so the level alone is at fault.
    EXPECT_EQ(SplEnumQueue(nullptr, 3, exact.data(), exact.size, &full.returned, &full.total,
                           &full.needed, nullptr),
              ERROR_INVALID_LEVEL);
}

TEST_F(SpoolerApi, EnumQueueFields) {
    Buffer* keep = nullptr;
    std::vector<PRQINFO6> q = Queues(nullptr, keep);
    // Takes over the buffer that Queues allocated. It lives to the end of the test because the
    // records in q point into it.
    std::unique_ptr<Buffer> owner(keep);
    ASSERT_EQ(q.size(), 3u);

    EXPECT_STREQ(q[0].pszName, "InkQ");
    EXPECT_STREQ(q[0].pszComment, "Inkjet colour");
    EXPECT_EQ(q[0].fsStatus, PRQ_ACTIVE);
    EXPECT_EQ(q[0].cJobs, 0);
    // InkQ sets no priority, so 50 is the default; LaserQ's 70 below comes from its
    // job-priority-default option.
    EXPECT_EQ(q[0].uPriority, 50);
    EXPECT_STREQ(q[0].pszSepFile, "");

    const PRQINFO6& laser = q[1];
    EXPECT_STREQ(laser.pszName, "LaserQ");
    EXPECT_STREQ(laser.pszComment, "Laser printer, 2nd floor");
    EXPECT_STREQ(laser.pszPrProc, "raw");
    // Masked, so that other type bits may be set without failing the test.
    EXPECT_EQ(laser.fsType & PRQ3_TYPE_RAW, PRQ3_TYPE_RAW);
    EXPECT_STREQ(laser.pszParms, "copies=1 number-up=1 print-color-mode=monochrome "
                                 "print-quality=normal");
    EXPECT_STREQ(laser.pszDriverName, "Local Raw Printer");
    EXPECT_STREQ(laser.pszSepFile, "standard,none");
    EXPECT_EQ(laser.cJobs, 2);
    EXPECT_EQ(laser.uPriority, 70);
    EXPECT_EQ(laser.fsStatus, PRQ_PAUSED);
    EXPECT_STREQ(laser.pszPrinters, "LaserQ");
    EXPECT_STREQ(laser.pszRemoteComputerName, "");
    EXPECT_EQ(laser.pDriverData, nullptr);

    const PRQINFO6& net = q[2];
    EXPECT_EQ(std::string(net.pszComment), Utf8Description); // bytes unchanged
    EXPECT_STREQ(net.pszRemoteComputerName, "127.0.0.1:1");
    EXPECT_STREQ(net.pszRemoteQueueName, "x");
    EXPECT_STREQ(net.pszDriverName, "Remote Printer");
}

TEST_F(SpoolerApi, QueryDeviceTwoCallSizingAndPort) {
    uint32_t needed = 0;
    EXPECT_EQ(SplQueryDevice(nullptr, "LaserQ", 3, nullptr, 0, &needed), NERR_BufTooSmall);
    ASSERT_GT(needed, sizeof(PRDINFO3));
    // There is only one record here, so a buffer one byte short gets NERR_BufTooSmall and never a
    // partial answer. The size reported stays the same.
    Buffer small(needed - 1);
    uint32_t again = 0;
    EXPECT_EQ(SplQueryDevice(nullptr, "LaserQ", 3, small.data(), small.size, &again),
              NERR_BufTooSmall);
    EXPECT_EQ(again, needed);
    Buffer exact(needed);
    ASSERT_EQ(SplQueryDevice(nullptr, "LaserQ", 3, exact.data(), exact.size, &again), NO_ERROR);
    const auto* d = reinterpret_cast<const PRDINFO3*>(exact.data());
    EXPECT_STREQ(d->pszPrinterName, "LaserQ");
    // The device is file:/dev/null; the port is the path without the scheme.
    EXPECT_STREQ(d->pszLogAddr, "/dev/null");
    EXPECT_STREQ(d->pszComment, "Laser printer, 2nd floor");
    EXPECT_EQ(d->fsStatus, PRD_PAUSED);
    EXPECT_TRUE(exact.Holds(d->pszStatus));

    EXPECT_EQ(Port(nullptr, "NetQ"), ""); // a network device: no port
    APIRET rc = 0;
    Port(nullptr, "NoSuchPrinter", &rc);
    EXPECT_EQ(rc, NERR_DestNotFound);
    // A name that looks like a path is answered as an unknown printer.
    Port(nullptr, "../admin", &rc);
    EXPECT_EQ(rc, NERR_DestNotFound);
    // Level 6 is accepted by SplEnumQueue but not by this call.
    EXPECT_EQ(SplQueryDevice(nullptr, "LaserQ", 6, exact.data(), exact.size, &again),
              ERROR_INVALID_LEVEL);
}

TEST_F(SpoolerApi, ActionsOnOneQueue) {
    // InkQ starts out released and LaserQ held, so a hold or release that did nothing would show.
    EXPECT_EQ(SplHoldQueue(nullptr, "InkQ"), NO_ERROR);
    EXPECT_TRUE(server_->Stopped("InkQ"));
    EXPECT_EQ(SplPurgeQueue(nullptr, "LaserQ"), NO_ERROR);
    EXPECT_EQ(server_->ActiveJobs("LaserQ"), 0);
    EXPECT_TRUE(server_->Stopped("LaserQ")); // a purge leaves the queue held
    EXPECT_EQ(SplReleaseQueue(nullptr, "LaserQ"), NO_ERROR);
    EXPECT_FALSE(server_->Stopped("LaserQ"));
    EXPECT_EQ(SplDeleteQueue(nullptr, "NetQ"), NO_ERROR);
    EXPECT_EQ(server_->QueueNames(), (std::vector<std::string>{"InkQ", "LaserQ"}));
}

TEST_F(SpoolerApi, QueueNamesInAnyCase) {
    EXPECT_EQ(SplHoldQueue(nullptr, "inkq"), NO_ERROR);
    EXPECT_TRUE(server_->Stopped("InkQ"));
    EXPECT_EQ(SplPurgeQueue(nullptr, "LASERQ"), NO_ERROR);
    EXPECT_EQ(server_->ActiveJobs("LaserQ"), 0);
}

TEST_F(SpoolerApi, UnknownOrImpossibleQueueNames) {
    using Call = APIRET (*)(const char*, const char*);
    // The four calls share one signature, so each bad name can be tried on each of them.
    const Call calls[] = {SplHoldQueue, SplReleaseQueue, SplPurgeQueue, SplDeleteQueue};
    // CUPS allows 127 characters in a queue name; this has one more.
    const std::string tooLong(128, 'q');
    for (Call call : calls)
        for (const char* name :
             {"NoSuchQueue", "", "a/b", "../admin", "has blank", "x#y", tooLong.c_str()})
            EXPECT_EQ(call(nullptr, name), NERR_QNotFound) << "name \"" << name << "\"";
    // Kept out of the loop because its failure message streams the name, and a null char pointer
    // must not be streamed.
    EXPECT_EQ(SplHoldQueue(nullptr, nullptr), NERR_QNotFound);
    // SplDeleteQueue is among the calls, so a bad name that matched a queue would lower the count.
    EXPECT_EQ(server_->QueueNames().size(), 3u); // nothing was touched
}

TEST_F(SpoolerApi, NamedComputers) {
    Buffer* keep = nullptr;
    const std::string tcp = server_->TcpServer();
    const std::string unc = "\\\\" + tcp;
    const std::string sock = server_->Socket();
    const std::string localhost = "localhost:" + std::to_string(server_->Port());
    for (const std::string& computer : {tcp, unc, sock, localhost}) {
        APIRET rc = 0;
        std::vector<PRQINFO6> q = Queues(computer.c_str(), keep, &rc);
        std::unique_ptr<Buffer> owner(keep);
        EXPECT_EQ(rc, NO_ERROR) << computer;
        ASSERT_EQ(q.size(), 3u) << computer;
        EXPECT_STREQ(q[1].pszName, "LaserQ");
        EXPECT_EQ(Port(computer.c_str(), "LaserQ"), "/dev/null") << computer;
    }
    EXPECT_EQ(SplHoldQueue(tcp.c_str(), "InkQ"), NO_ERROR);
    EXPECT_TRUE(server_->Stopped("InkQ"));
    // "" is the default server, as nullptr is.
    EXPECT_EQ(Enumerate("", nullptr).total, 3u);
}

int Threads() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    return -1;
}

// "localhost" (the default server where no scheduler socket exists) is the loopback address
// without a name lookup: a worker retrying a server that is not there starts no lookup
// thread each time (one lingers for a second after every asynchronous lookup).
TEST_F(SpoolerApi, LocalhostNeedsNoLookupThread) {
    const int before = Threads();
    for (const char* computer : {"localhost:1", "LOCALHOST.:1", "printers.localhost:1"})
        EXPECT_EQ(Enumerate(computer, nullptr).rc, NERR_InvalidComputer) << computer;
    EXPECT_EQ(Threads(), before);
}

TEST_F(SpoolerApi, ServersThatCannotBeReached) {
    const std::string goneSocket = server_->Dir() + "/no.sock";
    // The first two are well formed but nothing answers there. The rest cannot be addresses at
    // all: a blank and an exclamation mark, a port above 65535, an empty port and a bracket left
    // open.
    for (const std::string& computer :
         {std::string("127.0.0.1:1"), goneSocket, std::string("bad name!"),
          std::string("host:99999"), std::string("host:"), std::string("[::1")}) {
        // The limit covers both calls together, so neither may sit through a long wait.
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Enumerate(computer.c_str(), nullptr).rc, NERR_InvalidComputer) << computer;
        EXPECT_EQ(SplPurgeQueue(computer.c_str(), "LaserQ"), NERR_InvalidComputer) << computer;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << computer;
    }
    // The purges named LaserQ on other computers; its jobs on the default server must still be
    // there.
    EXPECT_EQ(server_->ActiveJobs("LaserQ"), 2);

    // The default server, when nothing answers there: the spooler is not running. libcups
    // reads CUPS_SERVER once per thread, so ask from a fresh one.
    setenv("CUPS_SERVER", goneSocket.c_str(), 1);
    APIRET rc = 0;
    // The thread is joined before rc is read, so the reference it captured stays valid and the
    // result is complete.
    std::thread([&] { rc = Enumerate(nullptr, nullptr).rc; }).join();
    // Points the default back at the private server, which the tests that follow depend on.
    server_->UseAsDefault();
    // The same silence has two codes: NERR_InvalidComputer for a computer the caller named, this
    // one for the default server.
    EXPECT_EQ(rc, NERR_SpoolerNotLoaded);
}

TEST_F(SpoolerApi, QueueTheUserMayNotTouch) {
    // The policy goes with the queue, which SetUp deletes and adds again, so later tests are not
    // locked out.
    ASSERT_EQ(
        server_->Client({"lpadmin", "-p", "LaserQ", "-o", "printer-op-policy=locked"}).exitCode, 0);
    using Call = APIRET (*)(const char*, const char*);
    for (Call call : {SplHoldQueue, SplReleaseQueue, SplPurgeQueue})
        EXPECT_EQ(call(nullptr, "LaserQ"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(server_->ActiveJobs("LaserQ"), 2);
    EXPECT_EQ(Enumerate(nullptr, nullptr).total, 3u); // looking is still allowed
}

TEST_F(SpoolerApi, NoQueuesAtAll) {
    ASSERT_TRUE(server_->DeleteAllQueues());
    // With nothing to return, even a null buffer is large enough: the sizing call succeeds and
    // asks for 0 bytes.
    Enumeration e = Enumerate(nullptr, nullptr);
    EXPECT_EQ(e.rc, NO_ERROR);
    EXPECT_EQ(e.total, 0u);
    EXPECT_EQ(e.needed, 0u);
}

TEST_F(SpoolerApi, LongAndEmptyDescriptions) {
    const std::string longText(400, 'L');
    ASSERT_TRUE(server_->AddQueue({"LongQ", "file:/dev/null", longText, {}, true, 0}));
    // lpadmin cannot set an empty printer-info, so clear it on the server the CUPS way.
    ASSERT_TRUE(server_->AddQueue({"EmptyQ", "file:/dev/null", "", {}, true, 0}));
    ASSERT_EQ(server_->Client({"lpadmin", "-p", "EmptyQ", "-D", ""}).exitCode, 0);
    Buffer* keep = nullptr;
    std::vector<PRQINFO6> q = Queues(nullptr, keep);
    std::unique_ptr<Buffer> owner(keep);
    ASSERT_EQ(q.size(), 5u);
    // The order by name is now EmptyQ, InkQ, LaserQ, LongQ, NetQ, which puts LongQ at index 3.
    EXPECT_STREQ(q[0].pszName, "EmptyQ");
    EXPECT_STREQ(q[0].pszComment, "");
    EXPECT_STREQ(q[3].pszName, "LongQ");
    // The full 400 characters must come back, not a shortened text.
    EXPECT_EQ(std::string(q[3].pszComment).size(), longText.size());
}

TEST_F(SpoolerApi, CallsFromManyThreadsAtOnce) {
    // Counts the rounds in which everything was right. Eight threads of five rounds give 40, so a
    // single bad answer shows.
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                Buffer* keep = nullptr;
                APIRET rc = 0;
                std::vector<PRQINFO6> q = Queues(nullptr, keep, &rc);
                std::unique_ptr<Buffer> owner(keep);
                // The return code and the size are tested first, so q[1] is read only when it
                // exists.
                if (rc == 0 && q.size() == 3 && std::strcmp(q[1].pszName, "LaserQ") == 0 &&
                    q[1].cJobs == 2 && Port(nullptr, "LaserQ") == "/dev/null")
                    ++good;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(good, 40);
}

// A server that goes away or stops answering in the middle: clear codes, no crash.
class SpoolerServerLoss : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Start()) << server_.Error();
        ASSERT_TRUE(server_.AddQueue({"LaserQ", "file:/dev/null", "Laser", {}, true, 1}))
            << server_.Error();
        socket_ = server_.Socket();
    }
    // The timeouts are not part of the fixture, so they are put back here even when a test stops
    // early.
    void TearDown() override { SplSetTimeouts(2000, 5000); }
    Cupsd server_;
    std::string socket_;
};

TEST_F(SpoolerServerLoss, ServerEndsBetweenCalls) {
    Buffer* keep = nullptr;
    std::vector<PRQINFO6> q = Queues(socket_.c_str(), keep);
    std::unique_ptr<Buffer> owner(keep);
    ASSERT_EQ(q.size(), 1u);
    server_.Stop();
    APIRET rc = 0;
    // The records lie in this process's buffer, so their names can still be used after the server
    // has gone.
    Port(socket_.c_str(), q[0].pszPrinters, &rc);
    EXPECT_EQ(rc, NERR_InvalidComputer);
    EXPECT_EQ(SplHoldQueue(socket_.c_str(), q[0].pszName), NERR_InvalidComputer);
    EXPECT_EQ(SplDeleteQueue(socket_.c_str(), q[0].pszName), NERR_InvalidComputer);
}

TEST_F(SpoolerServerLoss, ServerStopsAnswering) {
    // Set before the server freezes, so that both calls below give up quickly.
    SplSetTimeouts(300, 300);
    server_.Freeze(); // its socket still accepts; nothing replies
    auto start = std::chrono::steady_clock::now();
    // A server that accepts but never replies is reported like one that cannot be reached.
    EXPECT_EQ(Enumerate(socket_.c_str(), nullptr).rc, NERR_InvalidComputer);
    EXPECT_EQ(SplPurgeQueue(socket_.c_str(), "LaserQ"), NERR_InvalidComputer);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    server_.Thaw();
    SplSetTimeouts(2000, 5000);
    EXPECT_EQ(Enumerate(socket_.c_str(), nullptr).total, 1u); // and answers again once back
}

} // namespace
