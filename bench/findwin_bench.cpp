// SPDX-License-Identifier: MIT
// Runs Fast Find searches through the Find window under offscreen and times each from the
// Start command to the end of UM_FINDDONE (the list filled, the totals shown), with the
// longest stall of the event loop meanwhile: a 10 ms timer runs through the search and the
// largest gap between two of its firings (or from the Start command to the first, or from the
// last to the end) is the longest the window went without answering. bench/findwin_bench.sh
// runs it beside GNU find and quibb.
//
//   findwin_bench ROOT [PATTERN [RUNS [FINDVIEW]]]
//
// ROOT is mapped as drive X: through KORVANE_DRIVES. PATTERN defaults to "*", RUNS to 5 (after
// one untimed warm-up search), FINDVIEW to 0xD6 (the window's default columns). Each search
// runs in a window of its own, opened before and destroyed after the timing, as a first search
// in a newly opened window. Prints one line a search and the best and median of the timed ones.
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/appstate.h"
#include "find/find_window.h"
#include "find/find_window_ids.h"
#include "platform/drives.h"
#include "pm/window.h"
#include "shell/statuswindow.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Run {
    double ms = 0;    // Start command to the end of UM_FINDDONE
    double stall = 0; // longest gap between the 10 ms timer's firings
    int result = -99;
    int lines = 0;
    int ticks = 0;
    double perLine = 0;     // heap bytes a line takes beyond its stored text
    double textPerLine = 0; // the stored text itself (columns, path, key)
    double rssMb = 0;       // resident memory the full list adds, as a user's tools see it
};

// The process's resident memory now, in bytes (what top and ps show).
double ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

size_t HeapInUse() {
    return mallinfo2().uordblks + mallinfo2().hblkhd;
}

Run Search(const char* pattern) {
    malloc_trim(0); // what the last window freed goes back, so the count starts from this one
    const double rssBefore = ResidentBytes();
    auto* window = qobject_cast<FindWindow*>(ObjectOfHandle(OpenFindWindow()));
    if (!window || !window->Ready()) {
        std::fprintf(stderr, "the Find window did not open\n");
        std::exit(1);
    }
    auto* drives = qobject_cast<QComboBox*>(window->Control(IDC_FINDDRIVE));
    for (int i = 0; i < drives->count(); ++i)
        if (drives->itemText(i).startsWith('X'))
            drives->setCurrentIndex(i);
    if (FindRecordOfRun().Drive != 'X') {
        std::fprintf(stderr, "drive X: is not offered\n");
        std::exit(1);
    }
    qobject_cast<QLineEdit*>(window->Control(IDC_FINDPATTERN))->setText(pattern);
    QCoreApplication::processEvents(); // the window shown and laid out before the clock starts

    Run run;
    QEventLoop loop;
    Clock::time_point last;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const Clock::time_point now = Clock::now();
        run.stall = std::max(run.stall, Ms(last, now));
        last = now;
        ++run.ticks;
    });
    QObject::connect(window, &FindWindow::SearchEnded, &loop, [&](int32_t r) {
        run.result = r;
        loop.quit();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        std::fprintf(stderr, "the search did not end within 300 s\n");
        std::exit(1);
    });

    const size_t heapBefore = HeapInUse();
    const Clock::time_point t0 = Clock::now();
    last = t0;
    tick.start();
    watchdog.start(300000);
    WinPostMsg(window->Handle(), WM_COMMAND, IDM_FINDSTART);
    loop.exec();
    const Clock::time_point t1 = Clock::now();
    tick.stop();
    watchdog.stop();
    run.ms = Ms(t0, t1);
    run.stall = std::max(run.stall, Ms(last, t1));
    run.lines = window->List()->ItemCount();
    size_t text = 0;
    for (int i = 0; i < run.lines; ++i)
        text += window->List()->Lines()->Text(i).size() + window->List()->Lines()->Key(i).size();
    const double heap = double(HeapInUse()) - double(heapBefore);
    run.perLine = run.lines ? (heap - double(text)) / run.lines : 0;
    run.textPerLine = run.lines ? double(text) / run.lines : 0;
    run.rssMb = (ResidentBytes() - rssBefore) / 1e6;
    delete window;
    QCoreApplication::processEvents();
    return run;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: findwin_bench ROOT [PATTERN [RUNS [FINDVIEW]]]\n");
        return 2;
    }
    std::string map = std::string("X=") + argv[1];
    setenv("KORVANE_DRIVES", map.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const char* pattern = argc > 2 ? argv[2] : "*";
    const int runs = std::max(1, argc > 3 ? std::atoi(argv[3]) : 5);

    QApplication app(argc, argv);
    ReloadDriveMap();
    InstallGuiSeam();
    AppState.Settings.FindView =
        argc > 4 ? static_cast<int32_t>(std::strtol(argv[4], nullptr, 0)) : 0xD6;
    AppState.Settings.FindFilters = 0;
    FindRecord& record = FindRecordOfRun();
    record.AttrFilter = 0;
    record.LastWriteDays = record.LastAccessDays = record.MinSizeKb = 0;

    std::vector<double> ms, stalls;
    for (int i = 0; i <= runs; ++i) {
        const Run r = Search(pattern);
        std::printf("%-8s %8.1f ms  longest stall %7.1f ms  %6d timer firings  %7d lines  "
                    "%6.1f bytes a line beyond its text (%.1f of text)  resident +%.1f MB "
                    "(%.0f bytes a line)  result %d\n",
                    i == 0 ? "warm-up" : "search", r.ms, r.stall, r.ticks, r.lines, r.perLine,
                    r.textPerLine, r.rssMb, r.lines ? r.rssMb * 1e6 / r.lines : 0.0, r.result);
        std::fflush(stdout);
        if (r.result != 0)
            return 1;
        if (i > 0) {
            ms.push_back(r.ms);
            stalls.push_back(r.stall);
        }
    }
    std::sort(ms.begin(), ms.end());
    std::sort(stalls.begin(), stalls.end());
    std::printf("window search \"%s\": best %.3f s  median %.3f s  longest stall: median %.1f ms  "
                "worst %.1f ms\n",
                pattern, ms.front() / 1000, ms[ms.size() / 2] / 1000, stalls[stalls.size() / 2],
                stalls.back());
    return 0;
}
