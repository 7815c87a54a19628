// SPDX-License-Identifier: MIT
// The /proc readers of single processes, on processes and threads the test makes itself.
#include "platform/linux/procpid.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include "platform/linux/procfds.h"
#include "processes.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child that names itself `name` (the kernel keeps 15 bytes) and waits to be ended.
struct NamedChild {
    pid_t pid = -1;
    explicit NamedChild(const char* name) {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_NAME, name);
            (void)!write(ready[1], "x", 1);
            pause();
            _exit(0);
        }
        char c;
        (void)!read(ready[0], &c, 1);
        close(ready[0]);
        close(ready[1]);
    }
    ~NamedChild() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// A process name may hold blanks, parentheses and digits that look like the fields after it.
TEST(ReadPidStat, NameWithBlanksAndParentheses) {
    for (const char* name : {") R 1 (", "a b) S 7 (c", "((((", "))))", "x"}) {
        NamedChild child(name);
        ASSERT_GT(child.pid, 0);
        host::PidStat stat;
        ASSERT_TRUE(host::ReadPidStat(child.pid, stat)) << name;
        EXPECT_EQ(stat.parent, getpid()) << name;
        EXPECT_TRUE(stat.state == 'S' || stat.state == 'R') << name << ": " << stat.state;
        EXPECT_EQ(stat.flags & 0x00200000, 0u) << name; // not a kernel thread
        pid_t group = 0;
        ASSERT_TRUE(host::ReadThreadGroup(child.pid, group));
        EXPECT_EQ(group, child.pid);
    }
}

TEST(ReadPidStat, GoneProcessReadsAsAbsent) {
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    host::PidStat stat;
    pid_t group = 0;
    EXPECT_FALSE(host::ReadPidStat(gone, stat));
    EXPECT_FALSE(host::ReadThreadGroup(gone, group));
    EXPECT_TRUE(host::ThreadIds(gone).empty());
    EXPECT_FALSE(host::ReadPidStat(INT_MAX, stat));
}

TEST(ReadPidStat, ZombieKeepsItsState) {
    pid_t zombie = fork();
    if (zombie == 0)
        _exit(0);
    ASSERT_GT(zombie, 0);
    siginfo_t info{};
    waitid(P_PID, static_cast<id_t>(zombie), &info, WEXITED | WNOWAIT); // ended, not reaped
    host::PidStat stat;
    EXPECT_TRUE(host::ReadPidStat(zombie, stat));
    EXPECT_EQ(stat.state, 'Z');
    waitpid(zombie, nullptr, 0);
}

void* Park(void* arg) {
    auto* tid = static_cast<pid_t*>(arg);
    __atomic_store_n(tid, static_cast<pid_t>(syscall(SYS_gettid)), __ATOMIC_SEQ_CST);
    pause();
    return nullptr;
}

// A second thread's id reads as a thread of this process, not as a process of its own.
TEST(ThreadIds, SecondThreadBelongsToThisProcess) {
    pid_t tid = 0;
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, nullptr, Park, &tid), 0);
    ASSERT_TRUE(WaitUntil([&] { return __atomic_load_n(&tid, __ATOMIC_SEQ_CST) != 0; }));
    std::vector<pid_t> threads = host::ThreadIds(getpid());
    EXPECT_NE(std::find(threads.begin(), threads.end(), tid), threads.end());
    EXPECT_NE(std::find(threads.begin(), threads.end(), getpid()), threads.end());
    EXPECT_TRUE(host::IsOwnThread(tid));
    pid_t group = 0;
    ASSERT_TRUE(host::ReadThreadGroup(tid, group));
    EXPECT_EQ(group, getpid());
    std::vector<pid_t> processes = host::ProcessIds();
    EXPECT_NE(std::find(processes.begin(), processes.end(), getpid()), processes.end());
    EXPECT_EQ(std::find(processes.begin(), processes.end(), tid), processes.end());
    pthread_cancel(thread);
    pthread_join(thread, nullptr);
    EXPECT_FALSE(host::IsOwnThread(1));
}

TEST(OwnProgramPath, NamesThisTestProgram) {
    std::string self = host::OwnProgramPath();
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self.substr(self.rfind('/') + 1), "platform_system_tests");
    EXPECT_GT(host::PidMax(), static_cast<uint64_t>(getpid()));
}

// A descriptor shows the file it refers to and how it is open, in this process and in a child
// that inherited it.
TEST(ProcessFds, FilesAndTheirOpenModes) {
    char path[] = "/tmp/procfds-XXXXXX";
    int writer = mkstemp(path);
    ASSERT_GE(writer, 0);
    int reader = open(path, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    unlink(path); // an unlinked file is still found by its inode
    struct stat st {};
    ASSERT_EQ(fstat(writer, &st), 0);
    NamedChild child("holder"); // inherits writer (not close-on-exec) and reader
    for (pid_t pid : {getpid(), child.pid}) {
        std::vector<host::OpenFd> fds;
        ASSERT_TRUE(host::AppendProcessFds(pid, fds));
        int seen = 0;
        for (const host::OpenFd& f : fds) {
            if (f.dev != st.st_dev || f.ino != st.st_ino)
                continue;
            ++seen;
            EXPECT_EQ(f.pid, pid);
            EXPECT_TRUE(f.fd == writer || f.fd == reader) << f.fd;
            EXPECT_EQ(host::FdOpenForWriting(pid, f.fd), f.fd == writer) << f.fd;
        }
        EXPECT_EQ(seen, 2) << pid;
        EXPECT_TRUE(host::CanListFds(pid));
    }
    EXPECT_FALSE(host::MapsFileHere(st.st_dev, st.st_ino)); // open, not mapped
    ASSERT_EQ(ftruncate(writer, 4096), 0);
    void* map = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, reader, 0);
    ASSERT_NE(map, MAP_FAILED);
    EXPECT_TRUE(host::MapsFileHere(st.st_dev, st.st_ino));
    munmap(map, 4096);
    EXPECT_FALSE(host::MapsFileHere(st.st_dev, st.st_ino));
    close(reader);
    close(writer);

    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);
    std::vector<host::OpenFd> none;
    errno = 0;
    EXPECT_FALSE(host::AppendProcessFds(gone, none));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(host::CanListFds(gone));
}

} // namespace
