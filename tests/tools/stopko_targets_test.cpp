// SPDX-License-Identifier: MIT
// STOPKO on ids that are no live user process: a thread that is not its process's first, a
// zombie, a kernel thread. None may be reported as ended, and a thread id must not end the
// process it belongs to.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sstream>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child.h"
#include "processes.h"
#include "tool_runner.h"

namespace {

constexpr int kNotFound = 303 & 0xFF; // ERROR_INVALID_PROCID as the shell sees it

ToolResult Stopko(pid_t pid) {
    ToolCall call;
    call.program = ToolPath("stopko");
    call.args = {Hex(static_cast<unsigned long long>(pid))};
    return RunTool(call);
}

// The fields of /proc/PID/stat after the command name: state, then the rest.
bool StatFields(pid_t pid, char& state, unsigned long& flags) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    return close != std::string::npos &&
           std::sscanf(text.c_str() + close + 1, " %c %*d %*d %*d %*d %*d %lu", &state, &flags) ==
               2;
}

// A process of the test's own with a second thread; its main thread may end first.
class ThreadedChild {
  public:
    explicit ThreadedChild(bool mainThreadEnds) {
        int fds[2], pong[2];
        if (pipe(fds) != 0 || pipe(pong) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            close(pong[0]);
            static int out, pongOut;
            out = fds[1];
            pongOut = pong[1];
            // The probe's answer (Answers below).
            struct sigaction sa {};
            sa.sa_handler = [](int) {
                const char byte = 1;
                if (write(pongOut, &byte, 1) != 1)
                    _exit(1);
            };
            sigaction(kProbe, &sa, nullptr);
            pthread_t t;
            pthread_create(
                &t, nullptr,
                [](void*) -> void* {
                    pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
                    if (write(out, &tid, sizeof tid) != sizeof tid)
                        _exit(1);
                    for (;;)
                        pause();
                },
                nullptr);
            if (mainThreadEnds)
                syscall(SYS_exit, 0); // this thread alone, no unwinding through the test

            for (;;)
                pause();
        }
        close(fds[1]);
        close(pong[1]);
        pong_ = pong[0];
        if (read(fds[0], &tid_, sizeof tid_) != sizeof tid_)
            tid_ = -1;
        close(fds[0]);
    }
    ~ThreadedChild() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (pong_ >= 0)
            close(pong_);
    }
    pid_t pid() const { return pid_; }
    pid_t tid() const { return tid_; }
    // The signal that ended it within two seconds, or 0.
    int WaitForSignal() {
        int status = 0;
        if (!WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, 2000))
            return 0;
        reaped_ = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    // Whether the process answers a probe signal. A real-time signal is delivered after every
    // standard one already pending, so a SIGTERM sent before ends it first: then the pipe
    // reads its end instead of the answer.
    bool Answers() {
        if (kill(pid_, kProbe) != 0)
            return false;
        char byte = 0;
        return read(pong_, &byte, 1) == 1;
    }

  private:
    static inline const int kProbe = SIGRTMIN + 1;
    pid_t pid_ = -1;
    int pong_ = -1;
    pid_t tid_ = -1;
    bool reaped_ = false;
};

TEST(StopkoTargets, AThreadIdEndsNothing) {
    ThreadedChild child(false);
    ASSERT_GT(child.tid(), 0);
    ASSERT_NE(child.tid(), child.pid());
    ToolResult r = Stopko(child.tid());
    EXPECT_EQ(r.out, "Invalid PID x" + Hex(child.tid()) + "\n");
    EXPECT_EQ(r.exitCode, kNotFound);
    EXPECT_TRUE(child.Answers());
}

// Its first thread gone, the process runs on in its other thread: it is still a process.
TEST(StopkoTargets, AProcessWhoseFirstThreadEndedIsEnded) {
    ThreadedChild child(true);
    ASSERT_GT(child.tid(), 0);
    char state = 0;
    unsigned long flags = 0;
    WaitUntil([&] { return StatFields(child.pid(), state, flags) && state == 'Z'; }, 2000);
    ASSERT_EQ(state, 'Z');
    ToolResult r = Stopko(child.pid());
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(child.WaitForSignal(), SIGTERM);
}

TEST(StopkoTargets, AZombieIsNoProcess) {
    pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    char state = 0;
    unsigned long flags = 0;
    WaitUntil([&] { return StatFields(pid, state, flags) && state == 'Z'; }, 2000);
    ASSERT_EQ(state, 'Z');
    ToolResult r = Stopko(pid);
    EXPECT_EQ(r.out, "Invalid PID x" + Hex(pid) + "\n");
    EXPECT_EQ(r.exitCode, kNotFound);
    waitpid(pid, nullptr, 0);
}

// kthreadd (2) where the kernel's threads are visible, else any other kernel thread.
TEST(StopkoTargets, AKernelThreadIsNoProcess) {
    constexpr unsigned long kKernelThread = 0x00200000;
    pid_t found = 0;
    char state = 0;
    unsigned long flags = 0;
    if (StatFields(2, state, flags) && (flags & kKernelThread)) {
        found = 2;
    } else if (DIR* d = opendir("/proc")) {
        while (dirent* e = readdir(d)) {
            pid_t pid = std::atoi(e->d_name);
            if (pid > 0 && StatFields(pid, state, flags) && (flags & kKernelThread)) {
                found = pid;
                break;
            }
        }
        closedir(d);
    }
    if (found == 0)
        GTEST_SKIP() << "no kernel thread is visible here";
    ToolResult r = Stopko(found);
    EXPECT_EQ(r.out, "Invalid PID x" + Hex(found) + "\n");
    EXPECT_EQ(r.exitCode, kNotFound);
}

} // namespace
