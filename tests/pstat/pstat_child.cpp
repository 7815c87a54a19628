// SPDX-License-Identifier: MIT
// A process for the process status tests to watch: `pstat_child THREADS [busy]` runs THREADS
// threads in all, says "ready" on stdout once they exist, then sleeps (with "busy": every
// thread spins) until it is ended. It dies with its parent.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1)
        return 1;
    int threads = argc > 1 ? atoi(argv[1]) : 1;
    bool busy = argc > 2 && strcmp(argv[2], "busy") == 0;
    auto run = [busy] {
        volatile unsigned long spins = 0;
        for (;;)
            if (busy)
                spins = spins + 1;
            else
                pause();
    };
    for (int i = 1; i < threads; ++i)
        std::thread(run).detach();
    if (write(1, "ready\n", 6) != 6)
        return 1;
    run();
}
