#include "monitors/cpu_sampler.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "shell/appstate.h"

bool ParseCpuTimes(const char* statText, CpuTimes& out) {
    if (std::strncmp(statText, "cpu ", 4) != 0)
        return false;
    const char* p = statText + 4;
    // user nice system idle iowait irq softirq steal [guest guest_nice]
    uint64_t field[8] = {};
    int n = 0;
    for (; n < 8; ++n) {
        char* end = nullptr;
        unsigned long long v = std::strtoull(p, &end, 10);
        if (end == p || (*end != ' ' && *end != '\n' && *end != 0))
            break;
        field[n] = v;
        p = end;
    }
    if (n < 4)
        return false;
    out.idle = field[3] + field[4];
    out.total = 0;
    for (uint64_t v : field)
        out.total += v;
    return true;
}

bool ReadCpuTimes(CpuTimes& out, const char* path) {
    FILE* f = std::fopen(path, "re");
    if (!f)
        return false;
    char line[512];
    bool ok = std::fgets(line, sizeof line, f) && ParseCpuTimes(line, out);
    std::fclose(f);
    return ok;
}

uint32_t IdleCountBetween(const CpuTimes& before, const CpuTimes& after) {
    if (after.total <= before.total || after.idle < before.idle)
        return CpuSampleScale;
    const uint64_t total = after.total - before.total;
    const uint64_t idle = after.idle - before.idle;
    if (idle >= total)
        return CpuSampleScale;
    return static_cast<uint32_t>((idle * CpuSampleScale + total / 2) / total);
}

namespace {

std::mutex g_mutex;
std::condition_variable g_wake;
bool g_stop = false;
std::thread g_thread;

void SamplerBody(std::string statPath, std::promise<uint64_t> tid) {
    tid.set_value(static_cast<uint64_t>(gettid()));
    CpuTimes previous;
    bool havePrevious = ReadCpuTimes(previous, statPath.c_str());
    std::unique_lock lock(g_mutex);
    while (!g_wake.wait_for(lock, std::chrono::seconds(1), [] { return g_stop; })) {
        CpuTimes now;
        if (!ReadCpuTimes(now, statPath.c_str()))
            continue; // keep the last figure; try again next second
        if (havePrevious)
            AppState.CpuIdleCount.store(IdleCountBetween(previous, now), std::memory_order_relaxed);
        previous = now;
        havePrevious = true;
    }
}

} // namespace

void StartCpuSampler(const std::string& statPath) {
    std::lock_guard lock(g_mutex);
    if (g_thread.joinable())
        return;
    AppState.CpuCalibration = CpuSampleScale;
    AppState.TidIdleCounter = 0; // no counting thread: the kernel counts idle time
    g_stop = false;
    std::promise<uint64_t> tid;
    std::future<uint64_t> started = tid.get_future();
    g_thread = std::thread(SamplerBody, statPath, std::move(tid));
    AppState.TidSampler = started.get(); // written here, on the caller's thread
}

void StopCpuSampler() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_thread.joinable())
            return;
        g_stop = true;
    }
    g_wake.notify_all();
    g_thread.join();
}
