// SPDX-License-Identifier: MIT
// One refresh of the process status window's Load view on a process table of a given size,
// beside `ps -eLo pid,tid,stat,time` on the same table. Starts idle children until the
// machine runs that many processes, opens the window under offscreen, and times from the
// refresh command to the rows in the list (snapshot and rows on the worker, the rows put in
// place on the GUI thread). A benchmark, run by hand (bench/pstat_bench.sh):
//   pstat_bench [processes=500] [rounds=30]
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/appstate.h"
#include "pstat/pstat.h"
#include "pstat/pstat_window.h"
#include "pstat/resource.h"
#include "pstat/views.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

size_t CountProcesses() {
    size_t n = 0;
    DIR* d = opendir("/proc");
    while (dirent* e = readdir(d))
        n += e->d_name[0] >= '1' && e->d_name[0] <= '9';
    closedir(d);
    return n;
}

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Figures {
    double best, median;
};

Figures Summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

// One run of ps, its output thrown away, as a shell would start it.
double RunPs() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("ps"), const_cast<char*>("-eLo"),
                    const_cast<char*>("pid,tid,stat,time"), nullptr};
    auto t0 = Clock::now();
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "ps", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        fprintf(stderr, "cannot start ps\n");
        exit(1);
    }
    waitpid(pid, nullptr, 0);
    return Ms(t0, Clock::now());
}

} // namespace

int main(int argc, char** argv) {
    size_t target = argc > 1 ? strtoul(argv[1], nullptr, 10) : 500;
    int rounds = argc > 2 ? atoi(argv[2]) : 30;
    // The children are forked before any thread exists.
    std::vector<pid_t> kids;
    for (size_t have = CountProcesses(); have < target; ++have) {
        pid_t p = fork();
        if (p == 0) {
            pause();
            _exit(0);
        }
        if (p < 0)
            break;
        kids.push_back(p);
    }

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    AppState.OwnPid = PID(getpid());
    AppState.Settings.PStatRefresh = 300; // no timer refresh during the rounds

    auto* window = qobject_cast<PStatWindow*>(PmWindowOf(OpenPStatWindow()));
    // Each refresh ends the moment its rows are in place.
    QEventLoop loop;
    QObject::connect(window, &PStatWindow::Refreshed, &loop, [&](uint16_t) { loop.quit(); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        fprintf(stderr, "no refresh\n");
        exit(1);
    });
    auto wait = [&] {
        watchdog.start(10000);
        loop.exec();
        watchdog.stop();
    };
    wait(); // the window's first view
    auto refresh = [&] {
        auto t0 = Clock::now();
        WinPostMsg(window->Handle(), WM_COMMAND, IDM_PSTATLOAD);
        wait();
        return Ms(t0, Clock::now());
    };
    refresh(); // warm: the first snapshots read every process's mappings once

    // The worker's part alone, on blocks of its own: the snapshot, then the rows.
    ProcStatusBlock current, previous;
    DosQProcStatus(previous, SnapshotFlags(IDM_PSTATLOAD));
    std::vector<std::string> rowTexts;

    std::vector<double> load, ps, snapshot, rowsMs;
    for (int i = 0; i < rounds; ++i) {
        load.push_back(refresh());
        ps.push_back(RunPs());
        auto t0 = Clock::now();
        DosQProcStatus(current, SnapshotFlags(IDM_PSTATLOAD));
        auto t1 = Clock::now();
        LoadRows(current, previous, ViewOptions{}, rowTexts);
        auto t2 = Clock::now();
        std::swap(current, previous);
        snapshot.push_back(Ms(t0, t1));
        rowsMs.push_back(Ms(t1, t2));
    }
    size_t rows = size_t(window->List()->ItemCount());
    size_t processes = CountProcesses();
    WinPostMsg(window->Handle(), WM_QUIT);
    QCoreApplication::processEvents();

    for (pid_t p : kids)
        kill(p, SIGKILL);
    for (pid_t p : kids)
        waitpid(p, nullptr, 0);

    Figures l = Summarise(load), s = Summarise(ps), sn = Summarise(snapshot), r = Summarise(rowsMs);
    printf("processes: %zu (Load rows %zu), rounds: %d, cores: %ld\n", processes, rows, rounds,
           sysconf(_SC_NPROCESSORS_ONLN));
    printf("%-40s best %7.2f ms  median %7.2f ms\n", "Load view refresh (to rows in place)", l.best,
           l.median);
    printf("%-40s best %7.2f ms  median %7.2f ms\n", "  of it: snapshot (QS_PROCESS|QS_THREAD)",
           sn.best, sn.median);
    printf("%-40s best %7.2f ms  median %7.2f ms\n", "  of it: Load rows", r.best, r.median);
    printf("%-40s best %7.2f ms  median %7.2f ms\n", "ps -eLo pid,tid,stat,time", s.best, s.median);
    return 0;
}
