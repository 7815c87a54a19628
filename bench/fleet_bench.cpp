// SPDX-License-Identifier: MIT
// The Fleet window with 1,000 hosts behind one target: node_exporter serves one textfile with
// 1,000 host label sets of korvane's figures, Prometheus scrapes it every second, and the
// window is refreshed ROUNDS times (from the refresh command to the rows in place), each
// round followed by the same three queries fetched with curl. Prints each round, the medians
// and the event loop's longest pause during the window's refreshes.
#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "../tests/fleet/peers.h"
#include "../tests/support/temptree.h"
#include "fleet/fleet_window.h"
#include "fleet/resource.h"

namespace {

std::string Textfile(int hosts) {
    std::string out;
    const std::string now = std::to_string(time(nullptr));
    for (int i = 0; i < hosts; ++i) {
        const std::string h = "host=\"ws" + std::to_string(1000 + i) + "\"";
        auto line = [&](const char* name, const std::string& more, const std::string& v) {
            out += std::string(name) + "{" + h + more + "} " + v + "\n";
        };
        line("korvane_last_update_timestamp_seconds", "", now);
        line("korvane_update_interval_seconds", "", "60");
        line("korvane_cpu_busy_ratio", "", std::to_string((i % 100) / 100.0));
        line("korvane_cpu_busy_minute_ratio", "", "0.2");
        line("korvane_memory_free_bytes", "", std::to_string(1073741824LL + i * 4096LL));
        line("korvane_memory_total_bytes", "", "8589934592");
        line("korvane_swap_used_bytes", "", std::to_string(i * 1048576LL));
        line("korvane_drive_free_bytes", ",drive=\"C\",root=\"/\"", "5368709120");
        line("korvane_drive_free_bytes", ",drive=\"D\",root=\"/home\"", "9368709120");
        line("korvane_processes", "", std::to_string(100 + i % 50));
        line("korvane_threads", "", std::to_string(400 + i % 200));
        line("korvane_print_jobs", ",queue=\"Office\"", std::to_string(i % 3));
    }
    // node_exporter wants each family's lines together.
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        lines.push_back(out.substr(at, end - at + 1));
        at = end + 1;
    }
    std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return a.substr(0, a.find('{')) < b.substr(0, b.find('{'));
    });
    std::string sorted;
    for (const std::string& l : lines)
        sorted += l;
    return sorted;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int hosts = argc > 1 ? atoi(argv[1]) : 1000;
    const int rounds = argc > 2 ? atoi(argv[2]) : 5;
    TempTree dir("fleet-bench");
    dir.File("textfile/korvane.prom", Textfile(hosts));
    NodeExporter exporter;
    Prometheus prometheus;
    dir.Dir("prometheus");
    if (!exporter.Start(dir / "textfile") ||
        !prometheus.Start({"127.0.0.1:" + std::to_string(exporter.Port())}, dir / "prometheus")) {
        fprintf(stderr, "fleet_bench: the peers did not come up\n");
        return 1;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(prometheus.Port());
    auto* w = new FleetWindow(FleetSettings{url, 60});
    w->show();
    // Until Prometheus has scraped the target once.
    QTimer ask;
    QObject::connect(&ask, &QTimer::timeout,
                     [w] { WinSendMsg(w->Handle(), WM_COMMAND, IDM_FLEETREFRESHNOW); });
    ask.start(500);
    const bool filled = QTest::qWaitFor([&] { return w->List()->ItemCount() == hosts; }, 60000);
    ask.stop();
    if (!filled) {
        fprintf(stderr, "fleet_bench: %d rows, not %d: %s\n", w->List()->ItemCount(), hosts,
                w->Failure().c_str());
        return 1;
    }
    std::string curl = "curl -s";
    for (int q = 0; q < FleetQueryCount; ++q)
        curl += " -o /dev/null '" + url + "/api/v1/query?query=" +
                QUrl::toPercentEncoding(FleetQueryText(FleetQuery(q))).toStdString() + "'";
    std::vector<double> window, peer;
    qint64 longest = 0;
    for (int r = 0; r < rounds; ++r) {
        QSignalSpy refreshed(w, &FleetWindow::Refreshed);
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longest = std::max(longest, clock.elapsed() - last);
            last = clock.elapsed();
        });
        beat.start(5);
        WinSendMsg(w->Handle(), WM_COMMAND, IDM_FLEETREFRESHNOW);
        QTest::qWaitFor([&] { return refreshed.count() > 0; }, 10000);
        window.push_back(double(clock.nsecsElapsed()) / 1e6);
        beat.stop();
        clock.restart();
        if (system(curl.c_str()) != 0)
            fprintf(stderr, "fleet_bench: curl failed\n");
        peer.push_back(double(clock.nsecsElapsed()) / 1e6);
        printf("round %d: window %.1f ms (%d rows%s), curl %.1f ms\n", r + 1, window.back(),
               w->List()->ItemCount(), w->Failure().empty() ? "" : ", failed", peer.back());
    }
    printf("median: window refresh %.1f ms, curl of the same queries %.1f ms; longest event "
           "loop pause %lld ms\n",
           Median(window), Median(peer), static_cast<long long>(longest));
    w->EndListWindow();
    return 0;
}
