// SPDX-License-Identifier: MIT
// DosKillProcess and DosSetPriority, on processes and threads the test starts itself.
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "child.h"
#include "core_support.h"
#include "platform/linux/procpid.h"
#include "platform/process.h"

namespace {

// A shell that starts a grandchild `sleep` and reports its pid on a pipe.
struct Family {
    // Both ids stay -1 until known, and the destructor signals positive ids only: kill(-1,
    // SIGKILL) would reach every process the caller may signal.
    pid_t parent = -1;
    pid_t grandchild = -1;
    Family() {
        int p[2];
        if (pipe(p) != 0)
            return;
        parent = fork();
        if (parent == 0) {
            dup2(p[1], 1);
            close(p[0]);
            // The shell prints the pid of its background job and then waits, so it stays alive as
            // the parent of `sleep` until a test ends it.
            execl("/bin/sh", "sh", "-c", "sleep 30 & echo $!; wait", static_cast<char*>(nullptr));
            _exit(127);
        }
        // With this copy of the write end closed, a shell that could not start gives end of file,
        // and grandchild keeps its -1 for the tests' ASSERT_GT to catch.
        close(p[1]);
        FILE* f = fdopen(p[0], "r");
        int g = -1;
        if (std::fscanf(f, "%d", &g) == 1)
            grandchild = g;
        std::fclose(f);
    }
    ~Family() {
        // The grandchild is the shell's child, so this process can signal it but not reap it; the
        // shell itself is reaped below.
        if (grandchild > 0)
            kill(grandchild, SIGKILL);
        if (parent > 0) {
            kill(parent, SIGKILL);
            waitpid(parent, nullptr, 0);
        }
    }
};

TEST(DosKillProcess, ProcessAloneLeavesItsChildren) {
    Family f;
    ASSERT_GT(f.grandchild, 0);
    EXPECT_EQ(DosKillProcess(DKP_PROCESS, static_cast<PID>(f.parent)), NO_ERROR);
    int status = 0;
    waitpid(f.parent, &status, 0);
    // The shell is reaped and its pid may be given out again, so the destructor must not signal
    // it.
    f.parent = -1;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(kill(f.grandchild, 0), 0) << "the grandchild must live on";
}

TEST(DosKillProcess, TreeEndsTheDescendantsToo) {
    Family f;
    ASSERT_GT(f.grandchild, 0);
    EXPECT_EQ(DosKillProcess(DKP_PROCESSTREE, static_cast<PID>(f.parent)), NO_ERROR);
    waitpid(f.parent, nullptr, 0);
    f.parent = -1;
    EXPECT_TRUE(EndsSoon(f.grandchild));
}

TEST(DosKillProcess, IdsThatCannotBeAProcess) {
    SleepingChild gone;
    pid_t goneId = gone.pid();
    kill(goneId, SIGKILL);
    gone.WaitForSignal();
    // PID is wider than pid_t. Cut to 32 bits, 0xFFFFFFFF would become -1 and 1 << 40 would become
    // 0, which kill(2) takes as every reachable process and the caller's own group, so such ids
    // must be refused before narrowing.
    for (PID id :
         {PID{0}, PID{0xFFFFFFFFu}, ~PID{0}, PID{1} << 31, PID{1} << 40, static_cast<PID>(goneId)})
        EXPECT_EQ(DosKillProcess(DKP_PROCESS, id), ERROR_INVALID_PROCID) << id;
    // The id is valid here, so the refusal must come from the action; a signal sent anyway would
    // hit the test itself.
    EXPECT_EQ(DosKillProcess(7, static_cast<PID>(getpid())), ERROR_INVALID_PARAMETER);
}

// A process with a second thread, which waits until it is ended; its thread's id read from
// /proc/PID/task.
struct TwoThreads {
    pid_t pid = -1;
    pid_t second = -1;
    TwoThreads() {
        int p[2];
        if (pipe(p) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(p[0]);
            std::thread([] {
                for (;;)
                    pause();
            }).detach();
            // The thread exists once it was made: /proc lists it from then on.
            if (write(p[1], "r", 1) != 1)
                _exit(1);
            for (;;)
                pause();
        }
        // Otherwise a child that died before writing would leave the read below waiting forever,
        // as this process would still hold a write end.
        close(p[1]);
        char c = 0;
        if (pid > 0 && read(p[0], &c, 1) == 1)
            for (pid_t t : host::ThreadIds(pid))
                if (t != pid)
                    second = t;
        close(p[0]);
    }
    ~TwoThreads() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// kill(2) with a thread's id would end the thread's whole process: a thread id is no process.
TEST(DosKillProcess, AThreadIdIsNoProcessId) {
    TwoThreads child;
    ASSERT_GT(child.second, 0);
    for (uint32_t action : {DKP_PROCESS, DKP_PROCESSTREE})
        EXPECT_EQ(DosKillProcess(action, static_cast<PID>(child.second)), ERROR_INVALID_PROCID)
            << action;
    // With WNOHANG, 0 means the child exists and has not ended.
    EXPECT_EQ(waitpid(child.pid, nullptr, WNOHANG), 0) << "the process must live on";
    // The same process is ended through its own id, which shows that the refusals above were about
    // the thread id.
    EXPECT_EQ(DosKillProcess(DKP_PROCESS, static_cast<PID>(child.pid)), NO_ERROR);
    int status = 0;
    ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
    child.pid = -1;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

TEST(DosKillProcess, AnotherUsersProcessIsAccessDenied) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as uid 65534";
    SleepingChild target;
    pid_t pid = fork();
    if (pid == 0) {
        // The group goes first, because after setuid the process has no right left to change it.
        // Exit code 100 marks a failed switch.
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(100);
        _exit(static_cast<int>(DosKillProcess(DKP_PROCESS, static_cast<PID>(target.pid()))));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(target.Running());
}

pid_t Gettid() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

TEST(DosSetPriority, IdleTimeForTheCallingThreadOnly) {
    int policy = -1;
    std::thread worker([&] {
        EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, 0), NO_ERROR);
        policy = sched_getscheduler(0);
    });
    worker.join();
    EXPECT_EQ(policy, SCHED_IDLE);
    // Linux keeps the policy per thread, so the main thread must still have the default one.
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
}

TEST(DosSetPriority, ThreadNamedByItsIdAndBackToRegular) {
    pid_t tid = 0;
    bool go = false, done = false;
    std::mutex m;
    std::condition_variable cv;
    int idlePolicy = -1, regularPolicy = -1;
    std::thread worker([&] {
        std::unique_lock<std::mutex> lock(m);
        tid = Gettid();
        cv.notify_all();
        // Waiting releases m, which lets the main thread see tid, change the policy and set go
        // before this thread reads its own policy.
        cv.wait(lock, [&] { return go; });
        idlePolicy = sched_getscheduler(0);
        done = true;
        cv.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return tid != 0; });
        EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, static_cast<TID>(tid)), NO_ERROR);
        go = true;
        cv.notify_all();
        cv.wait(lock, [&] { return done; });
    }
    worker.join();
    EXPECT_EQ(idlePolicy, SCHED_IDLE);

    std::thread again([&] {
        DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, 0);
        EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0), NO_ERROR);
        regularPolicy = sched_getscheduler(0);
    });
    again.join();
    // For other users the test requires just the NO_ERROR above and does not compare the policy.
    if (geteuid() == 0) {
        EXPECT_EQ(regularPolicy, SCHED_OTHER);
    }
}

TEST(DosSetPriority, RefusesWhatItCannotMean) {
    // Each call spoils one argument, so the returned code shows which check refused it.
    EXPECT_EQ(DosSetPriority(PRTYS_THREAD, 9, 0, 0), ERROR_INVALID_PCLASS);
    EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 40, 0), ERROR_INVALID_PDELTA);
    EXPECT_EQ(DosSetPriority(5, PRTYC_REGULAR, 0, 0), ERROR_INVALID_SCOPE);
    // pid 1 is a thread, but not one of this process.
    EXPECT_EQ(DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, 1), ERROR_INVALID_THREADID);
    EXPECT_EQ(DosSetPriority(PRTYS_PROCESS, PRTYC_REGULAR, 0, PID{1} << 40), ERROR_INVALID_PROCID);
}

} // namespace
