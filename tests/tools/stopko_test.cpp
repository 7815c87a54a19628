// SPDX-License-Identifier: MIT
// STOPKO, the built binary, against processes the test starts itself.
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "child.h"
#include "tool_runner.h"

namespace {

// What the shell sees of ERROR_INVALID_PROCID (303): the low eight bits.
constexpr int kInvalidProcidStatus = 303 & 0xFF;

ToolResult Stopko(std::vector<std::string> args, bool unprivileged = false) {
    ToolCall call;
    call.program = ToolPath("stopko");
    call.args = std::move(args);
    call.unprivileged = unprivileged;
    return RunTool(call);
}

unsigned long long PidMax() {
    std::ifstream f("/proc/sys/kernel/pid_max");
    unsigned long long v = 0;
    f >> v;
    return v;
}

TEST(Stopko, WithoutArgumentPrintsBannerAndExitsOne) {
    ToolResult r = Stopko({});
    EXPECT_EQ(r.out, "STOPKO v2.0, by Dremmox\nParms: pid (hex)\n");
    EXPECT_EQ(r.exitCode, 1);
}

// Every way of writing the id that "%x" reads ends the process, quietly.
TEST(Stopko, EndsTheProcessNamedInHex) {
    struct Case {
        const char* form;
        bool upper;
    } cases[] = {{"%s", false},   {"%s", true},    {"0x%s", false},
                 {"%szz", false}, {"  %s", false}, {"000%s", true}};
    for (const Case& c : cases) {
        SleepingChild child;
        char arg[64];
        std::snprintf(arg, sizeof arg, c.form, Hex(child.pid(), c.upper).c_str());
        ToolResult r = Stopko({arg});
        EXPECT_EQ(r.out, "") << arg;
        EXPECT_EQ(r.exitCode, 0) << arg;
        EXPECT_EQ(child.WaitForSignal(), SIGTERM) << arg;
    }
}

// Ids that name no process print the invalid-id line with the whole id and exit with
// ERROR_INVALID_PROCID; nothing is signalled (0 and -1 would reach the caller's group and every
// process, a truncated id some other process).
TEST(Stopko, RefusesIdsThatNameNoProcess) {
    SleepingChild bystander;
    unsigned long long wide = (1ULL << 40) | static_cast<unsigned long long>(bystander.pid());
    struct Case {
        std::string arg, line;
    } cases[] = {
        {"zz", "Invalid PID xffff\n"},
        {"", "Invalid PID xffff\n"},
        {"0", "Invalid PID x0\n"},
        {"-1", "Invalid PID x-1\n"},
        {"80000000", "Invalid PID x80000000\n"},
        {Hex(PidMax()), "Invalid PID x" + Hex(PidMax()) + "\n"},
        {Hex(wide), "Invalid PID x" + Hex(wide) + "\n"},
        {"123456789ABCDEF0123", "Invalid PID x123456789abcdef0123\n"},
    };
    for (const Case& c : cases) {
        ToolResult r = Stopko({c.arg});
        EXPECT_EQ(r.out, c.line) << c.arg;
        EXPECT_EQ(r.exitCode, kInvalidProcidStatus) << c.arg;
    }
    EXPECT_TRUE(bystander.Running());
}

TEST(Stopko, ProcessThatHasEndedIsInvalid) {
    std::string hex;
    {
        SleepingChild child;
        hex = Hex(child.pid());
        kill(child.pid(), SIGKILL);
        child.WaitForSignal();
    }
    ToolResult r = Stopko({hex});
    EXPECT_EQ(r.out, "Invalid PID x" + hex + "\n");
    EXPECT_EQ(r.exitCode, kInvalidProcidStatus);
}

TEST(Stopko, ProcessOfAnotherUserIsAccessDenied) {
    if (!CanRunUnprivileged())
        GTEST_SKIP() << "needs root to run the tool as uid 65534";
    SleepingChild child;
    ToolResult r = Stopko({Hex(child.pid())}, true);
    EXPECT_EQ(r.out, "Invalid PID x" + Hex(child.pid()) + "\n");
    EXPECT_EQ(r.exitCode, 5); // ERROR_ACCESS_DENIED
    EXPECT_TRUE(child.Running());
}

} // namespace
