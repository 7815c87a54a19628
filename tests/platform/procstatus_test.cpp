// SPDX-License-Identifier: MIT
#include "platform/procstatus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <semaphore.h>
#include <set>
#include <string>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "processes.h"

namespace {

// /proc lists processes by number next to named entries such as "self" and "meminfo"; a first
// character from 1 to 9 picks out the pids. Ids of further threads are not listed, so the set can
// be compared with the snapshot's processes.
std::set<PID> ProcPids() {
    std::set<PID> out;
    DIR* d = opendir("/proc");
    while (dirent* e = readdir(d))
        if (e->d_name[0] >= '1' && e->d_name[0] <= '9')
            out.insert(strtoull(e->d_name, nullptr, 10));
    closedir(d);
    return out;
}

// An empty set means the process is gone; the test on '.' skips the two directory links.
std::set<TID> TaskTids(pid_t pid) {
    std::set<TID> out;
    std::string p = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(p.c_str());
    if (d) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                out.insert(strtoull(e->d_name, nullptr, 10));
        closedir(d);
    }
    return out;
}

// The result points into b, so it must be looked up again after b is filled anew.
const QsProcess* FindProcess(const ProcStatusBlock& b, PID pid) {
    for (const QsProcess* p = QsFirstProcess(b); p; p = QsNextProcess(b, p))
        if (p->pid == pid)
            return p;
    return nullptr;
}

std::string SelfExe() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    // readlink writes no terminating zero, so the length comes from n; on failure the string is
    // empty.
    return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// A child process with four threads: one spins for a while, then all wait on a pipe.
class FourThreadChild {
  public:
    FourThreadChild() {
        if (pipe(ready_) != 0 || pipe(release_) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            std::atomic<int> started{0};
            std::vector<std::thread> threads;
            for (int i = 0; i < 3; ++i)
                threads.emplace_back([&, i] {
                    if (i == 0) {
                        // Spin on the thread's own CPU clock: on a busy machine a
                        // wall-clock spin may get far less than the time asserted below.
                        volatile unsigned long n = 0;
                        struct timespec used {};
                        do {
                            for (int k = 0; k < 10000; ++k)
                                n = n + 1;
                            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
                        } while (used.tv_sec * 1000 + used.tv_nsec / 1000000 < 300);
                    }
                    ++started;
                    char c;
                    (void)!read(release_[0], &c, 1);
                });
            WaitUntil([&] { return started >= 3; }, 10000);
            char c = 1;
            (void)!write(ready_[1], &c, 1);
            for (auto& t : threads)
                t.join();
            _exit(0);
        }
        char c;
        ok_ = pid_ > 0 && read(ready_[0], &c, 1) == 1;
    }
    ~FourThreadChild() {
        if (pid_ > 0) {
            char c[4] = {};
            (void)!write(release_[1], c, sizeof c);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {ready_[0], ready_[1], release_[0], release_[1]})
            close(fd);
    }
    bool ok() const { return ok_; }
    pid_t pid() const { return pid_; }

  private:
    int ready_[2] = {-1, -1}, release_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool ok_ = false;
};

} // namespace

TEST(ProcStatus, ChildWithFourThreads) {
    FourThreadChild child;
    ASSERT_TRUE(child.ok());
    // Thread records with ids and slots are required for both levels; state, times and wait
    // objects are checked where the level has the bits that ask for them.
    for (uint32_t what : {QS_ALL, QS_PROCESS}) {
        SCOPED_TRACE(what);
        ProcStatusBlock b;
        ASSERT_EQ(DosQProcStatus(b, what), NO_ERROR);
        const QsProcess* p = FindProcess(b, static_cast<PID>(child.pid()));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->ppid, static_cast<PID>(getpid()));
        ASSERT_EQ(p->threadCount, 4u);
        const QsThread* t = QsThreads(b, p);
        ASSERT_NE(t, nullptr);
        std::set<TID> tids;
        for (uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(t[i].recType, QS_THREAD_REC);
            EXPECT_EQ(t[i].slot, i + 1);
            tids.insert(t[i].tid);
        }
        EXPECT_EQ(t[0].tid, static_cast<TID>(child.pid())) << "the main thread comes first";
        EXPECT_EQ(tids, TaskTids(child.pid()));
        // Its program is this test's executable.
        const QsModule* m = QsFindModule(b, p->moduleHandle);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(QsModuleName(b, m), SelfExe());
        EXPECT_EQ(m->kind, QS_MOD_PROGRAM);
        EXPECT_NE(m->bits, 0u);
        if (what & QS_THREAD) {
            uint64_t cpu = 0;
            for (uint32_t i = 0; i < 4; ++i) {
                EXPECT_EQ(t[i].state, TS_BLOCKED) << i;
                // The class sits above the low eight bits: 0x0200 >> 8 gives 2, whatever the low
                // byte holds.
                EXPECT_EQ(t[i].priority >> 8, PRTYC_REG);
                cpu += t[i].userTimeMs + t[i].sysTimeMs;
            }
            // Half of the 300 ms the helper burned, which leaves room for coarse time accounting.
            EXPECT_GE(cpu, 150u) << "the spinning thread's time";
            if (what & QS_THREAD_WAIT) {
                // The three helpers wait in read() on one pipe: the same object.
                std::map<uint64_t, int> waits;
                // Counts threads per wait object; three helpers on one pipe and the main thread in
                // join give the counts 3 and 1.
                for (uint32_t i = 0; i < 4; ++i)
                    ++waits[t[i].blockId];
                auto shared = std::max_element(waits.begin(), waits.end(), [](auto& a, auto& b) {
                    return a.second < b.second;
                });
                // If all ids were 0 the count alone would pass, so the shared id must also be a
                // real one.
                EXPECT_NE(shared->first, 0u);
                EXPECT_GE(shared->second, 3);
            }
            EXPECT_GE(p->userTimeMs + p->sysTimeMs, 150u);
        }
    }
}

TEST(ProcStatus, ExecAndExitBetweenSnapshots) {
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c;
        close(go[1]);
        if (read(go[0], &c, 1) == 1)
            execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(1);
    }
    close(go[0]);
    ProcStatusBlock b;
    auto programOf = [&](pid_t pid) -> std::string {
        EXPECT_EQ(DosQProcStatus(b, QS_PROCESS), NO_ERROR);
        const QsProcess* p = FindProcess(b, static_cast<PID>(pid));
        if (!p)
            return "<none>";
        const QsModule* m = QsFindModule(b, p->moduleHandle);
        return m ? QsModuleName(b, m) : "<no module>";
    };
    EXPECT_EQ(programOf(child), SelfExe());
    ASSERT_EQ(write(go[1], "x", 1), 1);
    close(go[1]);
    std::string sleepExe;
    WaitUntil([&] { return (sleepExe = programOf(child)).find("sleep") != std::string::npos; },
              1000);
    char real[4096];
    ASSERT_NE(realpath("/bin/sleep", real), nullptr);
    EXPECT_EQ(sleepExe, real);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(programOf(child), "<none>");
}

TEST(ProcStatus, ProcessCountIsProcs) {
    // Processes come and go on a live system: compare at a moment when /proc stood still.
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::set<PID> before = ProcPids();
        ProcStatusBlock b;
        ASSERT_EQ(DosQProcStatus(b, QS_PROCESS), NO_ERROR);
        std::set<PID> after = ProcPids();
        if (before != after)
            continue;
        std::set<PID> seen;
        uint32_t threads = 0;
        for (const QsProcess* p = QsFirstProcess(b); p; p = QsNextProcess(b, p)) {
            seen.insert(p->pid);
            threads += p->threadCount;
        }
        EXPECT_EQ(seen, before);
        EXPECT_EQ(QsHead(b)->processCount, seen.size());
        EXPECT_EQ(QsHead(b)->threadCount, threads);
        // The counts alone say the same, unless a thread came or went in between: compare
        // only when a second snapshot after the counts finds the same threads.
        uint32_t np = 0, nt = 0;
        ASSERT_EQ(QueryProcessCounts(&np, &nt), NO_ERROR);
        ProcStatusBlock again;
        ASSERT_EQ(DosQProcStatus(again, QS_PROCESS), NO_ERROR);
        if (ProcPids() != before || QsHead(again)->threadCount != threads)
            continue;
        EXPECT_EQ(np, seen.size());
        EXPECT_NEAR(nt, threads, 2);
        return;
    }
    // Never still: a process in both listings around the snapshot must be in it, and one in it
    // but in neither listing must have come and gone meanwhile.
    std::set<PID> before = ProcPids();
    ProcStatusBlock b;
    ASSERT_EQ(DosQProcStatus(b, QS_PROCESS), NO_ERROR);
    std::set<PID> after = ProcPids();
    std::set<PID> seen;
    for (const QsProcess* p = QsFirstProcess(b); p; p = QsNextProcess(b, p))
        seen.insert(p->pid);
    EXPECT_EQ(QsHead(b)->processCount, seen.size());
    for (PID pid : before) {
        if (after.count(pid)) {
            EXPECT_TRUE(seen.count(pid)) << "missing " << pid;
        }
    }
    for (PID pid : seen) {
        if (!before.count(pid) && !after.count(pid)) {
            EXPECT_FALSE(ProcPids().count(pid)) << "listed but neither listing had it: " << pid;
        }
    }
}

TEST(ProcStatus, IpcObjectsTheTestCreates) {
    // The pid in the name keeps test runs apart, since O_EXCL makes creation fail on a name in
    // use.
    std::string tag = "korvane_qs_" + std::to_string(getpid());
    // System V segment, attached here.
    int shmid = shmget(IPC_PRIVATE, 8192, IPC_CREAT | 0600);
    ASSERT_GE(shmid, 0);
    void* seg = shmat(shmid, nullptr, 0);
    ASSERT_NE(seg, reinterpret_cast<void*>(-1));
    // System V semaphore set of three.
    int semid = semget(IPC_PRIVATE, 3, IPC_CREAT | 0600);
    ASSERT_GE(semid, 0);
    // POSIX named semaphore and shared memory object, mapped here.
    sem_t* sem = sem_open(("/" + tag).c_str(), O_CREAT | O_EXCL, 0600, 1);
    ASSERT_NE(sem, SEM_FAILED);
    int fd = shm_open(("/" + tag + "_mem").c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    // A new object has size 0, so it gets its length before it is mapped and before the snapshot
    // reports it.
    ASSERT_EQ(ftruncate(fd, 4096), 0);
    void* mem = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ASSERT_NE(mem, MAP_FAILED);

    ProcStatusBlock b;
    // The result is kept and asserted after the cleanup: ASSERT_EQ leaves the function, and these
    // objects outlive the process if they are not removed.
    APIRET rc = DosQProcStatus(b);

    bool sysvSem = false, posixSem = false, sysvShm = false, posixShm = false;
    if (rc == NO_ERROR) {
        std::set<uint32_t> indices;
        for (const QsSem16* s = QsFirstSem16(b); s; s = QsNextSem16(b, s)) {
            EXPECT_TRUE(indices.insert(s->index).second);
            if (s->kind == QS_IPC_SYSV && s->id == static_cast<uint64_t>(semid)) {
                sysvSem = true;
                // For a System V set the count is the number of semaphores in it, 3 here; the name
                // is built from the id, so id 7 gives \sysv\private.7.
                EXPECT_EQ(s->refCount, 3u);
                EXPECT_EQ(std::string(s->name), "\\sysv\\private." + std::to_string(semid));
            }
            if (s->kind == QS_IPC_POSIX && std::string(s->name) == "\\" + tag) {
                posixSem = true;
                EXPECT_EQ(s->refCount, 1u);
                EXPECT_EQ(s->ownerPid, static_cast<PID>(getpid()));
                EXPECT_EQ(s->flags, 0600u);
            }
        }
        for (const QsShrMem* s = QsFirstShrMem(b); s; s = QsNextShrMem(b, s)) {
            EXPECT_NE(s->selector, 0u);
            if (s->kind == QS_IPC_SYSV && s->handle == static_cast<uint32_t>(shmid)) {
                sysvShm = true;
                EXPECT_EQ(s->refCount, 1u);
                EXPECT_EQ(s->sizeBytes, 8192u);
                EXPECT_EQ(s->ownerPid, static_cast<PID>(getpid()));
            }
            if (s->kind == QS_IPC_POSIX && std::string(s->name) == "\\sharemem\\" + tag + "_mem") {
                posixShm = true;
                EXPECT_EQ(s->refCount, 1u);
                EXPECT_EQ(s->sizeBytes, 4096u);
            }
        }
        const QsProcess* self = FindProcess(b, static_cast<PID>(getpid()));
        ASSERT_NE(self, nullptr);
        EXPECT_GE(self->shrMemCount, 2u);
        EXPECT_GE(self->sem16Count, 1u);
    }

    munmap(mem, 4096);
    close(fd);
    shm_unlink(("/" + tag + "_mem").c_str());
    sem_close(sem);
    sem_unlink(("/" + tag).c_str());
    semctl(semid, 0, IPC_RMID);
    shmdt(seg);
    shmctl(shmid, IPC_RMID, nullptr);

    ASSERT_EQ(rc, NO_ERROR);
    EXPECT_TRUE(sysvSem);
    EXPECT_TRUE(posixSem);
    EXPECT_TRUE(sysvShm);
    EXPECT_TRUE(posixShm);
}

TEST(ProcStatus, SharedMemoryWalkIsNotCutByManyAttaches) {
    // 120 attaches of one segment: a count of 100 or more is a real count, not the end.
    int busy = shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
    int after = shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
    ASSERT_GE(busy, 0);
    ASSERT_GE(after, 0);
    std::vector<void*> maps;
    // Each shmat of the same segment makes a new mapping, so the kernel counts 120 attaches.
    for (int i = 0; i < 120; ++i)
        maps.push_back(shmat(busy, nullptr, SHM_RDONLY));
    ProcStatusBlock b;
    APIRET rc = DosQProcStatus(b, QS_SHMEMORY);
    bool sawBusy = false, sawAfter = false;
    // After a failed query the walk is skipped, but the segments are still released before the
    // assert.
    for (const QsShrMem* s = rc ? nullptr : QsFirstShrMem(b); s; s = QsNextShrMem(b, s)) {
        if (s->kind != QS_IPC_SYSV)
            continue;
        if (s->handle == static_cast<uint32_t>(busy)) {
            sawBusy = true;
            EXPECT_EQ(s->refCount, 120u);
        }
        if (s->handle == static_cast<uint32_t>(after))
            sawAfter = true;
    }
    for (void* m : maps)
        shmdt(m);
    shmctl(busy, IPC_RMID, nullptr);
    shmctl(after, IPC_RMID, nullptr);
    ASSERT_EQ(rc, NO_ERROR);
    EXPECT_TRUE(sawBusy);
    EXPECT_TRUE(sawAfter);
}

TEST(ProcStatus, ModulesSharedObjectsKernelModulesAndFileSystems) {
    ProcStatusBlock b;
    ASSERT_EQ(DosQProcStatus(b, QS_MTE), NO_ERROR);
    bool libc = false, procFs = false;
    uint32_t last = 0, count = 0;
    for (const QsModule* m = QsFirstModule(b); m; m = QsNextModule(b, m)) {
        // Starting from 0, strictly ascending handles exclude both duplicates and a module with
        // handle 0, which stands for no module.
        EXPECT_GT(m->handle, last) << "in a row by ascending handle";
        last = m->handle;
        ++count;
        EXPECT_EQ(QsFindModule(b, m->handle), m);
        std::string name = QsModuleName(b, m);
        EXPECT_FALSE(name.empty());
        // The leading slash ties the match to the start of the file name, so libc.so.6 counts and
        // mylibc.so does not.
        if (m->kind == QS_MOD_SHARED && name.find("/libc.so") != std::string::npos) {
            libc = true;
            EXPECT_GE(m->refCount, 1u);
            EXPECT_GE(m->segCount, 1u);
        }
        if (m->kind == QS_MOD_FILESYSTEM && name == "proc") {
            procFs = true;
            EXPECT_GE(m->refCount, 2u) << "registered and mounted";
        }
    }
    EXPECT_EQ(count, QsHead(b)->moduleCount);
    EXPECT_TRUE(libc);
    EXPECT_TRUE(procFs);
    EXPECT_EQ(QsFindModule(b, 0), nullptr);
    const QsProcess* self = FindProcess(b, static_cast<PID>(getpid()));
    ASSERT_NE(self, nullptr);
    EXPECT_GE(self->moduleCount, 1u);
}

TEST(ProcStatus, ZombieHasNoProgramAndKernelThreadsAreSystem) {
    pid_t z = fork();
    ASSERT_GE(z, 0);
    if (z == 0)
        _exit(0);
    // Wait until it is a zombie, without reaping it.
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(z), &info, WEXITED | WNOWAIT), 0);
    ProcStatusBlock b;
    ASSERT_EQ(DosQProcStatus(b, QS_PROCESS), NO_ERROR);
    const QsProcess* p = FindProcess(b, static_cast<PID>(z));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->status, static_cast<uint32_t>('Z'));
    // Handle 0 says that there is no program, and the lookup below must answer it with null.
    EXPECT_EQ(p->moduleHandle, 0u);
    EXPECT_EQ(QsFindModule(b, p->moduleHandle), nullptr);
    waitpid(z, nullptr, 0);

    // Pid 2 is kthreadd on a plain Linux system, but in a container's pid namespace it may be
    // missing or an ordinary process, so the checks depend on its type.
    const QsProcess* kthreadd = FindProcess(b, 2);
    if (kthreadd && kthreadd->type == PT_SYSTEM) {
        const QsModule* m = QsFindModule(b, kthreadd->moduleHandle);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->kind, QS_MOD_TASK);
        EXPECT_EQ(std::string(QsModuleName(b, m)), "[kthreadd]");
    }
}

TEST(ProcStatus, CopiedBlockWalksTheSame) {
    ProcStatusBlock a;
    ASSERT_EQ(DosQProcStatus(a), NO_ERROR);
    ProcStatusBlock copy = a;
    ProcStatusBlock next;
    ASSERT_EQ(DosQProcStatus(next), NO_ERROR);
    a = next; // the original storage is reused; the copy must not depend on it
    size_t n = 0;
    for (const QsProcess* p = QsFirstProcess(copy); p; p = QsNextProcess(copy, p))
        ++n;
    EXPECT_EQ(n, QsHead(copy)->processCount);
    // A damaged block ends its walks instead of reading outside it.
    ProcStatusBlock bad = copy;
    // This offset lies far beyond the block, and adding a record size of 256 or more to it in 32
    // bits would wrap past zero, as 0xFFFFFF00 + 0x100 gives 0; the bounds check must hold all the
    // same. Only this copy is damaged.
    reinterpret_cast<QsHeader*>(bad.storage.data())->processOffset = 0xFFFFFF00;
    EXPECT_EQ(QsFirstProcess(bad), nullptr);
}
