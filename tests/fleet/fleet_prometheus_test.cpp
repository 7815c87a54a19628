// SPDX-License-Identifier: MIT
// The Fleet window against Debian's real Prometheus and node_exporter, started here on
// loopback ports: three textfile folders behind three node_exporters, each with a host of
// distinct figures (the third with a second host, whose name carries control characters),
// one Prometheus scraping them every second, shared by the cases of this program. Then
// servers that misbehave, each of which must give its notice within the deadline.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>

#include "../listwin/modal_answerer.h"
#include "core/appstate.h"
#include "core/messageids.h"
#include "core/messages.h"
#include "fleet/fleet_window.h"
#include "fleet/resource.h"
#include "listwin/resource.h"
#include "peers.h"
#include "pm/presparam.h"
#include "temptree.h"

namespace {

// korvane.prom of one host, as korvane writes it.
std::string HostFile(const std::string& host, const std::string& body) {
    std::string out;
    const std::string h = "host=\"" + host + "\"";
    size_t at = 0;
    while (at < body.size()) {
        size_t end = body.find('\n', at);
        std::string line = body.substr(at, end - at);
        at = end + 1;
        size_t brace = line.find('{');
        size_t space = line.find(' ');
        if (brace != std::string::npos && brace < space)
            line.insert(brace + 1, h + ",");
        else
            line.insert(space, "{" + h + "}");
        out += line + "\n";
    }
    return out;
}

std::string Common() {
    return "korvane_build_info{version=\"2.15\"} 1\n"
           "korvane_last_update_timestamp_seconds " +
           std::to_string(time(nullptr)) + "\nkorvane_update_interval_seconds 60\n";
}

struct Fleet {
    TempTree dir{"fleet"};
    NodeExporter exporters[3];
    Prometheus prometheus;
    std::string error;

    Fleet() {
        const std::string files[3] = {
            HostFile("alpha", Common() +
                                  "korvane_cpu_busy_ratio 0.25\n"
                                  "korvane_cpu_busy_minute_ratio 0.5\n"
                                  "korvane_memory_free_bytes 2147483648\n"
                                  "korvane_memory_total_bytes 8589934592\n"
                                  "korvane_swap_used_bytes 104857600\n"
                                  "korvane_drive_free_bytes{drive=\"C\",root=\"/\"} 5368709120\n"
                                  "korvane_processes 120\nkorvane_threads 480\n"
                                  "korvane_print_jobs{queue=\"A\"} 2\n"
                                  "korvane_print_jobs{queue=\"B\"} 0\n"),
            HostFile("Beta", Common() +
                                 "korvane_cpu_busy_ratio 0.03\n"
                                 "korvane_cpu_busy_minute_ratio 0.1\n"
                                 "korvane_memory_free_bytes 1073741824\n"
                                 "korvane_memory_total_bytes 4294967296\n"
                                 "korvane_swap_used_bytes 0\n"
                                 "korvane_drive_free_bytes{drive=\"D\",root=\"/d\"} 307200\n"
                                 "korvane_drive_free_bytes{drive=\"C\",root=\"/\"} 1073741824\n"
                                 "korvane_processes 80\nkorvane_threads 200\n"),
            HostFile("gamma-\xc3\xbc",
                     Common() + "korvane_cpu_busy_ratio 1\n"
                                "korvane_cpu_busy_minute_ratio 0.99\n"
                                "korvane_memory_free_bytes 536870912\n"
                                "korvane_memory_total_bytes 1073741824\n"
                                "korvane_swap_used_bytes 1073741824\n"
                                "korvane_drive_free_bytes{drive=\"E\",root=\"/e\"} 21474836480\n"
                                "korvane_processes 5\nkorvane_threads 5\n"
                                "korvane_print_jobs{queue=\"Q\"} 7\n") +
                HostFile("evil\x1b[2J", Common() + "korvane_processes 1\nkorvane_threads 1\n"),
        };
        std::vector<std::string> targets;
        for (int i = 0; i < 3; ++i) {
            const std::string folder = "textfile" + std::to_string(i);
            dir.File(folder + "/korvane.prom", files[i]);
            if (!exporters[i].Start(dir / folder)) {
                error = "node_exporter did not come up";
                return;
            }
            targets.push_back("127.0.0.1:" + std::to_string(exporters[i].Port()));
        }
        dir.Dir("prometheus");
        if (!prometheus.Start(targets, dir / "prometheus"))
            error = "Prometheus did not come up";
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(prometheus.Port()); }
};

// One start for the cases of this program: a Prometheus start takes seconds.
Fleet& Peers() {
    static std::unique_ptr<Fleet> fleet;
    if (!fleet)
        fleet = std::make_unique<Fleet>();
    return *fleet;
}

bool HavePeers() {
    return system("command -v prometheus >/dev/null && command -v prometheus-node-exporter "
                  ">/dev/null") == 0;
}

class FleetWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallBoxSeam();
        CopyText(AppState.Settings.ListFont, sizeof AppState.Settings.ListFont, "12.System VIO");
    }
    void TearDown() override {
        for (FleetWindow* w : windows_)
            if (w)
                w->EndListWindow();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    FleetWindow* Open(const std::string& url, int refresh) {
        auto* w = new FleetWindow(FleetSettings{url, refresh});
        windows_.push_back(w);
        w->show();
        return w;
    }
    static std::vector<std::string> Rows(FleetWindow* w) {
        std::vector<std::string> rows;
        for (int i = 0; i < w->List()->ItemCount(); ++i)
            rows.push_back(w->List()->ItemText(i));
        return rows;
    }
    ModalAnswerer answerer_;
    std::vector<QPointer<FleetWindow>> windows_;
};

bool Has(const std::string& row, const char* text) {
    return row.find(text) != std::string::npos;
}

// Every host in its row, sorted by name, in the status line's texts, none of them marked.
TEST_F(FleetWindowTest, RowsShowEachHostsFigures) {
    if (!HavePeers())
        GTEST_SKIP() << "prometheus or prometheus-node-exporter is not installed";
    Fleet& fleet = Peers();
    ASSERT_EQ(fleet.error, "");
    FleetWindow* w = Open(fleet.Url(), 1);
    const std::vector<std::vector<const char*>> want = {
        {"alpha ", "CPU: 25% 50%", "Ram: 2048.0m 25%", "Swp: 100m", "C: 5120.0m", "120p 480t",
         "Spl: 2/0"},
        {"Beta ", "CPU:  3% 10%", "Ram: 1024.0m 25%", "Swp: 0m", "C:1024.0m D:300k", "80p 200t"},
        {"evil\\e[2J ", "1p 1t"},
        {"gamma-\xc3\xbc ", "CPU: 100% 99%", "Ram: 512.0m 50%", "Swp: 1024m", "E: 20480.0m",
         "5p 5t", "Spl: 7"},
    };
    auto matches = [&] {
        std::vector<std::string> rows = Rows(w);
        if (rows.size() != want.size())
            return false;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (Has(rows[i], "STALE") || Has(rows[i], "DOWN"))
                return false;
            for (const char* text : want[i])
                if (!Has(rows[i], text))
                    return false;
        }
        return true;
    };
    const bool ok = WaitFor(matches, 30000);
    std::string shown;
    for (const std::string& r : Rows(w))
        shown += r + "\n";
    ASSERT_TRUE(ok) << shown << w->Failure();
    EXPECT_EQ(w->NoticesShown(), 0);
    EXPECT_TRUE(answerer_.texts.isEmpty());
    // A host's name is shown with its control characters made visible.
    for (char c : shown)
        EXPECT_NE(c, '\x1b') << shown;
    // Copy takes the header, the rows and where they came from.
    WinSendMsg(w->Handle(), WM_COMMAND, IDM_COPY);
    const std::string copied = QGuiApplication::clipboard()->text().toStdString();
    EXPECT_NE(copied.find("Host"), std::string::npos) << copied;
    EXPECT_NE(copied.find(Rows(w)[0]), std::string::npos) << copied;
    EXPECT_NE(copied.find("Prometheus: " + fleet.Url()), std::string::npos) << copied;
}

// A node_exporter that stops: its host's row is marked within three intervals, with the
// figures it had; the others stay as they were. (It stays stopped: this case comes last of
// those that use the peers.)
TEST_F(FleetWindowTest, AStoppedExporterIsMarkedWithinThreeIntervals) {
    if (!HavePeers())
        GTEST_SKIP() << "prometheus or prometheus-node-exporter is not installed";
    Fleet& fleet = Peers();
    ASSERT_EQ(fleet.error, "");
    const int refresh = 2;
    FleetWindow* w = Open(fleet.Url(), refresh);
    ASSERT_TRUE(WaitFor([&] { return Rows(w).size() == 4 && !Has(Rows(w)[1], "DOWN"); }, 30000));
    fleet.exporters[1].Stop();
    QElapsedTimer clock;
    clock.start();
    const bool marked = WaitFor([&] { return Has(Rows(w)[1], "DOWN"); }, 3 * refresh * 1000);
    std::string shown;
    for (const std::string& r : Rows(w))
        shown += r + "\n";
    ASSERT_TRUE(marked) << shown;
    EXPECT_LE(clock.elapsed(), 3 * refresh * 1000);
    EXPECT_TRUE(Has(Rows(w)[1], "C:1024.0m D:300k")) << shown;
    for (int i : {0, 2, 3})
        EXPECT_FALSE(Has(Rows(w)[i], "DOWN") || Has(Rows(w)[i], "STALE")) << shown;
}

// Servers that are no Prometheus, or misbehave: each window gives one notice within the
// deadline, says why in its title and first row, and the GUI keeps turning meanwhile.
// A new list font and the status colours reach the open Fleet window as every list window.
TEST_F(FleetWindowTest, NoticesOfANewFontReachIt) {
    FleetWindow* w = Open("http://127.0.0.1:1", 30); // nothing listens: its notice is answered
    EXPECT_EQ(AppState.HwndFleet, w->Handle());
    const char* stored = "15.DejaVu Sans Mono";
    CopyText(AppState.Settings.ListFont, sizeof AppState.Settings.ListFont, stored);
    ASSERT_NE(w->List()->font(), FontFromPresParam(stored));
    PostToWindows(UM_FONTCHANGED);
    EXPECT_TRUE(WaitFor([&] { return w->List()->font() == FontFromPresParam(stored); }));
    EXPECT_EQ(w->Header()->font(), FontFromPresParam(stored));
    w->EndListWindow();
    EXPECT_EQ(AppState.HwndFleet, 0u);
}

TEST_F(FleetWindowTest, MisbehavingServersGiveOneNoticeWithinTheDeadline) {
    const struct {
        const char* mode;
        const char* why;
    } cases[] = {
        {"silent", "did not answer within 5 s"},
        {"drip", "did not answer within 5 s"},
        {"huge", "larger than 16 MB"},
        {"notjson", "not JSON"},
        {"redirect", "redirects more than 2 times"},
        {"http404", "HTTP 404"},
        {"closed", "cannot be reached"},
    };
    std::vector<std::unique_ptr<HostileServer>> servers(std::size(cases));
    std::vector<FleetWindow*> shown;
    std::vector<qint64> noticedAt;
    QElapsedTimer clock;
    clock.start();
    for (const auto& c : cases) {
        int port = 1; // nothing listens there
        if (std::string(c.mode) != "closed") {
            servers[shown.size()] = std::make_unique<HostileServer>(c.mode);
            port = servers[shown.size()]->Port();
            ASSERT_GT(port, 0) << c.mode;
        }
        FleetWindow* w = Open("http://127.0.0.1:" + std::to_string(port), 30);
        const size_t at = noticedAt.size();
        noticedAt.push_back(-1);
        QObject::connect(w, &FleetWindow::Noticed, w,
                         [&noticedAt, at, &clock] { noticedAt[at] = clock.elapsed(); });
        shown.push_back(w);
    }
    // The event loop's longest pause while the windows wait on their servers.
    qint64 last = clock.elapsed(), longest = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    beat.start(20);
    ASSERT_TRUE(WaitFor(
        [&] {
            return std::all_of(noticedAt.begin(), noticedAt.end(), [](qint64 t) { return t >= 0; });
        },
        9000));
    beat.stop();
    EXPECT_LT(longest, 1000);
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(cases[i].mode);
        EXPECT_LE(noticedAt[i], 5000 + 1500);
        EXPECT_NE(shown[i]->Failure().find(cases[i].why), std::string::npos)
            << shown[i]->Failure() << " at " << shown[i]->windowTitle().toStdString()
            << (servers[i] && !servers[i]->Alive() ? " (the server is gone)" : "");
        EXPECT_EQ(shown[i]->List()->ItemText(0).rfind("No answer: ", 0), 0u);
        EXPECT_NE(shown[i]->windowTitle().toStdString().find("(no answer)"), std::string::npos);
    }
    ASSERT_TRUE(WaitFor([&] { return answerer_.texts.size() == qsizetype(std::size(cases)); }));
    // A second failure of the same kind tells nothing new.
    FleetWindow* again = shown[3];
    QSignalSpy refreshed(again, &FleetWindow::Refreshed);
    WinSendMsg(again->Handle(), WM_COMMAND, IDM_FLEETREFRESHNOW);
    ASSERT_TRUE(WaitFor([&] { return refreshed.count() >= 1; }));
    EXPECT_EQ(again->NoticesShown(), 1);
}

} // namespace
