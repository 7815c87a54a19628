// The helpers live for the rest of the process once the first batch asks for them and sleep on
// a condition variable between batches. Batches queue up; each helper takes items from the
// oldest one that has items left.
#include "platform/workpool.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

struct Scheduling {
    int policy = SCHED_OTHER;
    int priority = 0;
    int nice = 0;
    bool operator==(const Scheduling&) const = default;
};

// The scheduling of a thread (0 = the calling one); Linux keeps the nice value per thread.
Scheduling SchedulingOf(pid_t tid) {
    Scheduling s;
    s.policy = sched_getscheduler(tid);
    struct sched_param p {};
    if (sched_getparam(tid, &p) == 0)
        s.priority = p.sched_priority;
    errno = 0;
    s.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    return s;
}

pid_t ThisThread() {
    thread_local pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    return tid;
}

void ApplyScheduling(const Scheduling& s) {
    struct sched_param p {};
    p.sched_priority = s.priority;
    sched_setscheduler(0, s.policy, &p);
    setpriority(PRIO_PROCESS, 0, s.nice);
}

} // namespace

struct WorkBatch {
    std::function<void(size_t)> fn;
    size_t count = 0;
    pid_t starter = 0; // whose scheduling the helpers take on
    std::atomic<size_t> next{0};
    std::atomic<size_t> finished{0};
    std::mutex m;
    std::condition_variable allDone;

    // Runs one item; false when every item has been taken.
    bool RunOne() {
        size_t i = next.fetch_add(1);
        if (i >= count)
            return false;
        fn(i);
        if (finished.fetch_add(1) + 1 == count) {
            std::lock_guard<std::mutex> lock(m);
            allDone.notify_all();
        }
        return true;
    }
    void RunItems() {
        while (RunOne()) {
        }
    }
};

namespace {

struct Pool {
    std::mutex m;
    std::condition_variable wake;
    std::deque<std::shared_ptr<WorkBatch>> queue;
};

std::atomic<bool> g_forked{false};
std::mutex g_createLock;
Pool* g_pool = nullptr; // never freed: helpers may still be waking when the process ends
bool g_noHelpers = false;

size_t CountHelpers() {
    cpu_set_t set;
    CPU_ZERO(&set);
    size_t cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<size_t>(CPU_COUNT(&set))
                                                              : std::thread::hardware_concurrency();
    if (cpus <= 1)
        return 0;
    return cpus - 1 > 3 ? 3 : cpus - 1;
}

void Work(Pool& pool) {
    Scheduling mine = SchedulingOf(0);
    for (;;) {
        std::shared_ptr<WorkBatch> batch;
        {
            std::unique_lock<std::mutex> lock(pool.m);
            pool.wake.wait(lock, [&] { return !pool.queue.empty(); });
            batch = pool.queue.front();
            if (batch->next.load() >= batch->count) {
                pool.queue.pop_front(); // every item taken
                continue;
            }
        }
        // Asked here, not by the thread that started the batch, which has its own work.
        Scheduling wanted = SchedulingOf(batch->starter);
        if (wanted.policy >= 0 && !(wanted == mine)) {
            ApplyScheduling(wanted);
            mine = SchedulingOf(0);
        }
        batch->RunItems();
    }
}

Pool* GetPool() {
    if (g_forked.load(std::memory_order_relaxed))
        return nullptr;
    std::lock_guard<std::mutex> lock(g_createLock);
    if (!g_pool && !g_noHelpers) {
        size_t helpers = CountHelpers();
        if (helpers == 0) {
            g_noHelpers = true;
            return nullptr;
        }
        // The helpers do not exist in a forked child.
        pthread_atfork(nullptr, nullptr, [] { g_forked.store(true); });
        Pool* pool = new Pool;
        // Signals are for the process's own threads; the helpers block them all.
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        for (size_t i = 0; i < helpers; ++i)
            std::thread(Work, std::ref(*pool)).detach();
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        g_pool = pool;
    }
    return g_pool;
}

} // namespace

std::shared_ptr<WorkBatch> StartBatch(size_t n, std::function<void(size_t)> fn) {
    auto batch = std::make_shared<WorkBatch>();
    batch->fn = std::move(fn);
    batch->count = n;
    batch->starter = ThisThread();
    if (n == 0)
        return batch;
    if (Pool* pool = GetPool()) {
        {
            std::lock_guard<std::mutex> lock(pool->m);
            pool->queue.push_back(batch);
        }
        pool->wake.notify_all();
    }
    return batch;
}

bool HelpWithBatch(WorkBatch& batch) {
    return batch.RunOne();
}

void WaitForBatch(WorkBatch& batch) {
    batch.RunItems();
    std::unique_lock<std::mutex> lock(batch.m);
    batch.allDone.wait(lock, [&] { return batch.finished.load() == batch.count; });
}
