// SPDX-License-Identifier: MIT
// The spool monitor's cost per refresh against a private cupsd with N queues: wall time, this
// process's CPU and the scheduler's CPU per refresh, and the same for the two-call sizing of
// one enumeration, and lpstat -o run as a status bar script would (its CPU is its own
// process's, not counted here). Run pinned to one CPU (the scheduler inherits it):
//   taskset -c 3 build/bin/spool_bench 50 300
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/appstate.h"
#include "cupsd_harness.h"
#include "monitors/spool.h"
#include "platform/spooler_sized.h"

namespace {

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// The scheduler's process: the cupsd whose command line names the harness's directory.
int CupsdPid(const std::string& dir) {
    DIR* d = opendir("/proc");
    int found = 0;
    while (dirent* e = d ? readdir(d) : nullptr) {
        int pid = std::atoi(e->d_name);
        if (pid <= 0)
            continue;
        std::ifstream f("/proc/" + std::to_string(pid) + "/cmdline");
        std::string cmd((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (cmd.find("cupsd") != std::string::npos && cmd.find(dir) != std::string::npos)
            found = pid;
    }
    if (d)
        closedir(d);
    return found;
}

double ProcessCpuSeconds(int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(f, line);
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

template <typename F> void Measure(const char* what, int rounds, int cupsd, F f) {
    f(); // first use allocates its buffers
    const auto wall0 = std::chrono::steady_clock::now();
    const double cpu0 = CpuSeconds(), server0 = ProcessCpuSeconds(cupsd);
    for (int i = 0; i < rounds; ++i)
        f();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = CpuSeconds() - cpu0, server = ProcessCpuSeconds(cupsd) - server0;
    std::printf("%-34s %8.0f us wall %8.0f us CPU %8.0f us cupsd CPU\n", what, wall / rounds * 1e6,
                cpu / rounds * 1e6, server / rounds * 1e6);
}

} // namespace

int main(int argc, char** argv) {
    const int queues = argc > 1 ? std::atoi(argv[1]) : 3;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 300;
    cupsd_harness::Cupsd cupsd;
    if (!cupsd.Start()) {
        std::fprintf(stderr, "cupsd: %s\n", cupsd.Error().c_str());
        return 1;
    }
    for (int i = 0; i < queues; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Q%03d", i);
        if (!cupsd.AddQueue({name,
                             "file:/dev/null",
                             std::string("Printer on floor ") + name,
                             {},
                             true,
                             i % 3 == 0 ? 1 : 0})) {
            std::fprintf(stderr, "%s\n", cupsd.Error().c_str());
            return 1;
        }
    }
    cupsd.UseAsDefault();
    const int server = CupsdPid(cupsd.Dir());
    AppState.Settings.MonitorOn[MonSpool] = 1;
    AppState.Settings.SpoolRefresh = 4;
    CopyText(AppState.Settings.SpoolComputer, sizeof AppState.Settings.SpoolComputer, "Local");

    std::printf("%d queues, %d rounds\n", queues, rounds);
    Measure("spool monitor refresh", rounds, server, [] { UpdateSpoolMonitor(); });
    std::printf("  text: %.40s\n", monitors::Spool.text);
    Measure("two-call enumeration", rounds, server, [] {
        SpoolBuffer buffer;
        uint32_t returned = 0;
        SizedEnumQueue(nullptr, buffer, &returned);
    });
    // The peer a status bar script would run: one lpstat per refresh for the jobs.
    Measure("lpstat -o (peer, own process)", rounds / 10, server, [&] {
        cupsd_harness::RunProgram({"lpstat", "-h", cupsd.Socket(), "-o"});
    });
    return 0;
}
