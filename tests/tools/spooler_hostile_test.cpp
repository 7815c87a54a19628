// SPDX-License-Identifier: MIT
// spoolmar against print servers that misbehave: each run ends within the call's deadline
// with the spooler's code for what went wrong, and what reaches the terminal is clean.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "cupsd_harness.h"

using cupsd_harness::HostileServer;
using cupsd_harness::ProgramResult;
using cupsd_harness::RunProgram;

namespace {

const std::string Banner = "SPOOLMAR 2.1, by Dremmox (?=help)\n\n";
constexpr int InvalidComputer = 2351 & 0xFF; // 47
constexpr int InternalError = 2140 & 0xFF;   // 92
constexpr int NotEnoughMemory = 8;

// Bytes a terminal would act on: C0 but the line feed, DEL, and C1 (raw or UTF-8 encoded).
bool HasControls(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7f)
            return true;
        if (c == 0xC2 && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80)
            return true;
    }
    return false;
}

struct Timed {
    ProgramResult result;
    double seconds = 0;
};

Timed Spoolmar(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {SPOOLMAR_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    auto start = std::chrono::steady_clock::now();
    Timed run{RunProgram(argv, {}, 30000), 0};
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

TEST(HostileServers, EveryRunEndsWithItsCode) {
    struct Case {
        const char* mode;
        std::vector<std::string> args; // behind /C
        int exitCode;
        double within; // seconds: the 5 s deadline, or much less where nothing waits
    } cases[] = {
        {"drip", {}, InvalidComputer, 6},
        {"dripheaders", {}, InvalidComputer, 6},
        {"stream", {}, NotEnoughMemory, 6},
        {"redirect", {}, InvalidComputer, 2},
        {"http404", {}, InvalidComputer, 2},
        {"http404", {"/D"}, InvalidComputer, 2}, // no queue "deleted", no success
        {"http500", {}, InternalError, 2},
        {"html", {}, InvalidComputer, 2},
        {"empty200", {}, InvalidComputer, 2},
    };
    // All at once: the slow cases each take the whole deadline.
    std::vector<HostileServer> servers(std::size(cases));
    std::vector<std::future<Timed>> runs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_TRUE(servers[i].Start(cases[i].mode)) << cases[i].mode;
        std::vector<std::string> args = cases[i].args;
        args.push_back("/C" + servers[i].Computer());
        runs.push_back(std::async(std::launch::async, Spoolmar, args));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        Timed run = runs[i].get();
        const Case& c = cases[i];
        EXPECT_EQ(run.result.exitCode, c.exitCode) << c.mode;
        EXPECT_LT(run.seconds, c.within) << c.mode;
        EXPECT_EQ(run.result.out, Banner) << c.mode; // and no count line
    }
}

// Queue texts with escape sequences, BEL, DEL and C1 controls reach the terminal replaced;
// plain UTF-8 passes as it is.
TEST(HostileServers, ControlCharactersAreReplaced) {
    HostileServer server;
    ASSERT_TRUE(server.Start("controls"));
    Timed run = Spoolmar({"/C" + server.Computer()});
    ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
    const std::string& out = run.result.out;
    EXPECT_FALSE(HasControls(out)) << out;
    EXPECT_NE(out.find("Queue Name:     Evil\\e]0;pwned\\x07Q\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  Print Desc:   Desc \\e[2J\\x9B31m\\x7F end\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  Print Driver: Driver\\x07\\e[31m\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  Print Desc:   B\xC3\xBCro \xE2\x80\x94 Caf\xC3\xA9\n"),
              std::string::npos);
    // On this machine's own address the file: device is a local port.
    EXPECT_NE(out.find("  Print Port:   /etc/shadow\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n2 print queues configured.\n"), std::string::npos);

    // A queue name with controls is no name a queue can have: the action refuses it.
    Timed hold = Spoolmar({"/H", "/C" + server.Computer()});
    EXPECT_EQ(hold.result.exitCode, 2150 & 0xFF) << hold.result.out;
    EXPECT_FALSE(HasControls(hold.result.out));
}

// Another machine's file: device names a file there, not here: that queue has no port.
TEST(HostileServers, RemoteFileDeviceIsNoLocalPort) {
    const std::string address = cupsd_harness::NonLoopbackAddress();
    if (address.empty())
        GTEST_SKIP() << "this machine has no address but loopback";
    HostileServer server;
    ASSERT_TRUE(server.Start("controls", address));
    Timed run = Spoolmar({"Good", "/C" + server.Computer()});
    ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
    EXPECT_NE(run.result.out.find("  Print Port:   \n"), std::string::npos) << run.result.out;
    EXPECT_EQ(run.result.out.find("/etc/shadow"), std::string::npos) << run.result.out;
}

} // namespace
