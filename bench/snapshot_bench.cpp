// SPDX-License-Identifier: MIT
// Times DosQProcStatus on a process table of a given size: starts enough idle children to
// reach it, takes the snapshots, ends the children. A benchmark, run by hand:
//   snapshot_bench [processes=500] [rounds=50]
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/procstatus.h"

namespace {

// A process directory is named by its pid, which has no leading zero, so a first character from 1
// to 9 tells it from entries such as "self" or "meminfo".
size_t CountProcesses() {
    size_t n = 0;
    DIR* d = opendir("/proc");
    while (dirent* e = readdir(d))
        n += e->d_name[0] >= '1' && e->d_name[0] <= '9';
    closedir(d);
    return n;
}

struct Timing {
    double first, median, worst;
};

// Times each snapshot by itself into the same block and ends the program if one fails, so a failed
// call never enters the figures.
Timing Measure(uint32_t what, int rounds, size_t& bytes) {
    std::vector<double> ms;
    ProcStatusBlock b;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        if (DosQProcStatus(b, what) != 0) {
            fprintf(stderr, "snapshot failed\n");
            exit(1);
        }
        auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    // The size is that of the last round's snapshot.
    bytes = QsHead(b)->blockSize;
    // Taken before the sort, which loses the order of the rounds.
    double first = ms.front();
    std::sort(ms.begin(), ms.end());
    // With 50 rounds the median is element 25, the upper of the two middle values.
    return {first, ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char** argv) {
    size_t target = argc > 1 ? strtoul(argv[1], nullptr, 10) : 500;
    int rounds = argc > 2 ? atoi(argv[2]) : 50;
    std::vector<pid_t> kids;
    // The table is counted once and each fork adds one, so processes that start or end meanwhile
    // go unnoticed. The line printed below counts afresh.
    for (size_t have = CountProcesses(); have < target; ++have) {
        pid_t p = fork();
        if (p == 0) {
            pause();
            _exit(0);
        }
        // A refused fork ends the filling, and the timing runs on the smaller table.
        if (p < 0)
            break;
        kids.push_back(p);
    }
    printf("processes: %zu, rounds: %d\n", CountProcesses(), rounds);
    const struct {
        const char* name;
        uint32_t what;
    } kinds[] = {{"QS_PROCESS (summary)", QS_PROCESS},
                 {"QS_PROCESS|QS_THREAD (load, threads)", QS_PROCESS | QS_THREAD},
                 {"QS_ALL (every view)", QS_ALL}};
    for (const auto& k : kinds) {
        size_t bytes = 0;
        Timing t = Measure(k.what, rounds, bytes);
        printf("%-40s first %7.2f ms  median %7.2f ms  worst %7.2f ms  block %zu bytes\n", k.name,
               t.first, t.median, t.worst, bytes);
    }
    {
        // The same timing for the call that gives only the two totals; those printed come from the
        // last round.
        std::vector<double> ms;
        uint32_t np = 0, nt = 0;
        for (int i = 0; i < rounds; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            QueryProcessCounts(&np, &nt);
            auto t1 = std::chrono::steady_clock::now();
            ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        std::sort(ms.begin(), ms.end());
        printf("%-40s median %7.2f ms  (%u processes, %u threads)\n", "QueryProcessCounts",
               ms[ms.size() / 2], np, nt);
    }
    // All are killed before the first wait, so they end side by side.
    for (pid_t p : kids)
        kill(p, SIGKILL);
    for (pid_t p : kids)
        waitpid(p, nullptr, 0);
    return 0;
}
