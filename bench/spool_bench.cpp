// SPDX-License-Identifier: MIT
// The spool monitor's cost per refresh against a private cupsd with N queues: wall time, this
// process's CPU and the scheduler's CPU per refresh, and the same for the two-call sizing of
// one enumeration, and lpstat -o run as a status bar script would (its CPU is its own
// process's, not counted here). Run pinned to one CPU (the scheduler inherits it):
//   taskset -c 3 build/bin/spool_bench 50 300
// With "listing": SPOOLMAR's full listing of N queues (a device query for each) over TCP and
// over the unix socket against lpstat -p -o over TCP, rounds interleaved, each program's wall
// time; a second SPOOLMAR (an older build) runs over TCP beside them:
//   taskset -c 3 build/bin/spool_bench listing 500 3 build/bin/spoolmar [/tmp/spoolmar.old]
#include <algorithm>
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

bool AddQueues(cupsd_harness::Cupsd& cupsd, int queues) {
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
            return false;
        }
    }
    return true;
}

int Listing(int queues, int rounds, const std::string& spoolmar, const std::string& older) {
    cupsd_harness::Cupsd cupsd;
    if (!cupsd.Start(true)) {
        std::fprintf(stderr, "cupsd: %s\n", cupsd.Error().c_str());
        return 1;
    }
    if (!AddQueues(cupsd, queues))
        return 1;
    const std::string tcp = cupsd.TcpServer();
    struct Variant {
        std::string what;
        std::vector<std::string> argv;
        std::string expect; // in its output: the run went through
        std::vector<double> seconds;
    };
    const std::string count = std::to_string(queues) + " print queues configured.";
    std::vector<Variant> variants = {
        {"spoolmar over TCP", {spoolmar, "/C" + tcp}, count, {}},
        {"spoolmar over the unix socket", {spoolmar, "/C" + cupsd.Socket()}, count, {}},
        {"lpstat -h TCP -p -o (peer)", {"lpstat", "-h", tcp, "-p", "-o"}, "printer Q000", {}},
    };
    if (!older.empty())
        variants.push_back({"older spoolmar over TCP", {older, "/C" + tcp}, count, {}});
    std::printf("%d queues, %d rounds, interleaved\n", queues, rounds);
    for (int r = 0; r < rounds; ++r)
        for (Variant& v : variants) {
            const auto t0 = std::chrono::steady_clock::now();
            cupsd_harness::ProgramResult out = cupsd_harness::RunProgram(v.argv, {}, 600000);
            const double s =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (out.exitCode != 0 || out.out.find(v.expect) == std::string::npos) {
                std::fprintf(stderr, "%s: exit %d\n%.400s\n", v.what.c_str(), out.exitCode,
                             out.err.c_str());
                return 1;
            }
            v.seconds.push_back(s);
        }
    for (Variant& v : variants) {
        std::vector<double> sorted = v.seconds;
        std::sort(sorted.begin(), sorted.end());
        std::printf("%-32s median %9.3f s  rounds:", v.what.c_str(), sorted[sorted.size() / 2]);
        for (double s : v.seconds)
            std::printf(" %.3f", s);
        std::printf("\n");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 4 && std::string(argv[1]) == "listing")
        return Listing(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argc > 5 ? argv[5] : "");
    const int queues = argc > 1 ? std::atoi(argv[1]) : 3;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 300;
    cupsd_harness::Cupsd cupsd;
    if (!cupsd.Start()) {
        std::fprintf(stderr, "cupsd: %s\n", cupsd.Error().c_str());
        return 1;
    }
    if (!AddQueues(cupsd, queues))
        return 1;
    cupsd.UseAsDefault();
    const int server = CupsdPid(cupsd.Dir());
    AppState.Settings.MonitorOn[MonSpool] = 1;
    AppState.Settings.SpoolRefresh = 4;
    CopyText(AppState.Settings.SpoolComputer, sizeof AppState.Settings.SpoolComputer, "Local");

    std::printf("%d queues, %d rounds\n", queues, rounds);
    Measure("spool monitor refresh", rounds, server, [] { RunMonitor(monitors::Spool); });
    std::printf("  text: %.40s\n", monitors::Spool.reading.text);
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
