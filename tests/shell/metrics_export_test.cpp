// SPDX-License-Identifier: MIT
// The metrics export read by the real node_exporter: a private cupsd with jobs, a POSIX queue
// with messages, a sysfs fixture with a battery and lock keys, a drive whose root holds a
// quote and a blank; one monitor pass and one composition write korvane.prom, node_exporter
// (started here on 127.0.0.1 and a free port, only its textfile collector) serves it, and
// every figure it reports equals the one the status line shows.
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <mqueue.h>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/appstate.h"
#include "cupsd_harness.h"
#include "fixture.h"
#include "loopback.h"
#include "monitors/battery.h"
#include "monitors/cpu.h"
#include "monitors/drivemon.h"
#include "monitors/keyboard.h"
#include "monitors/memory.h"
#include "monitors/processes.h"
#include "monitors/queues.h"
#include "monitors/spool.h"
#include "monitors/swap.h"
#include "platform/devices.h"
#include "platform/drives.h"
#include "platform/profile.h"
#include "shell/compose.h"
#include "shell/metrics.h"
#include "shell/settings.h"
#include "shell/startpaths.h"
#include "utility/programlist.h"

namespace {

// node_exporter with its textfile collector alone, on a free port.
struct NodeExporter {
    pid_t pid = -1;
    int port = 0;
    bool Start(const std::string& folder) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            port = FreePort();
            pid = fork();
            if (pid == 0) {
                int null = open("/dev/null", O_RDWR);
                dup2(null, 1);
                dup2(null, 2);
                execlp("prometheus-node-exporter", "prometheus-node-exporter",
                       ("--web.listen-address=127.0.0.1:" + std::to_string(port)).c_str(),
                       "--collector.disable-defaults", "--collector.textfile",
                       ("--collector.textfile.directory=" + folder).c_str(), nullptr);
                _exit(127);
            }
            for (int i = 0; i < 100; ++i) {
                if (!HttpGet(port, "/metrics").empty())
                    return true;
                int status = 0;
                if (waitpid(pid, &status, WNOHANG) == pid) {
                    pid = -1;
                    break; // the port was taken meanwhile: another one
                }
                usleep(100000);
            }
            Stop();
        }
        return false;
    }
    void Stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    ~NodeExporter() { Stop(); }
};

std::string HostName() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

// "name{labels}" -> value, of the exposition text, the machine's host label taken out (and
// expected on every korvane series).
std::map<std::string, double> Samples(const std::string& text) {
    std::map<std::string, double> out;
    std::istringstream in(text);
    std::string line;
    const std::string host = "host=\"" + HostName() + "\"";
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t space = line.rfind(' ');
        std::string key = line.substr(0, space);
        if (key.rfind("korvane_", 0) == 0) {
            // Wherever the scraper's order puts it.
            size_t at = key.find(host);
            EXPECT_NE(at, std::string::npos) << "no host label: " << line;
            if (at != std::string::npos && key[at + host.size()] == ',')
                key.erase(at, host.size() + 1);
            else if (at != std::string::npos && key[at - 1] == ',')
                key.erase(at - 1, host.size() + 1);
            else if (at != std::string::npos)
                key.erase(at - 1); // the only label: "name{host}" -> "name"
        }
        out[key] = std::stod(line.substr(space + 1));
    }
    return out;
}

std::vector<unsigned long> Numbers(const std::string& text) {
    std::vector<unsigned long> out;
    const char* p = text.c_str();
    while (*p) {
        if (isdigit(static_cast<unsigned char>(*p))) {
            char* end = nullptr;
            out.push_back(strtoul(p, &end, 10));
            p = end;
            if (*p == '.') // a decimal fraction belongs to the number before it
                for (++p; isdigit(static_cast<unsigned char>(*p)); ++p) {
                }
        } else {
            ++p;
        }
    }
    return out;
}

std::string Fixed1(double bytes) {
    char buf[64];
    snprintf(buf, sizeof buf, "%.1fm", bytes / 1048576.0);
    return buf;
}

TEST(MetricsExport, NodeExporterServesTheLinesFigures) {
    if (system("command -v prometheus-node-exporter >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "prometheus-node-exporter is not installed";
    cupsd_harness::Cupsd cupsd;
    ASSERT_TRUE(cupsd.Start()) << cupsd.Error();
    cupsd.UseAsDefault();
    ASSERT_TRUE(cupsd.AddQueue({"Alpha", "file:/dev/null", "first", {}, true, 2})) << cupsd.Error();
    ASSERT_TRUE(cupsd.AddQueue({"Beta", "file:/dev/null", "second", {}, true, 0})) << cupsd.Error();

    TempTree dir;
    const std::string root = dir / "a \"drive\" root";
    const std::string folder = dir / "textfile";
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ScopedEnv drives{"KORVANE_DRIVES", ("C=" + root).c_str()};
    ScopedEnv metrics{"KORVANE_METRICS_DIR", folder.c_str()};
    ScopedEnv noDisplay{"DISPLAY", nullptr};
    ReloadDriveMap();

    // Three messages in a queue of our own.
    const std::string mqName = "/korvane-metrics-" + std::to_string(getpid());
    mq_attr attr{};
    attr.mq_maxmsg = 8;
    attr.mq_msgsize = 16;
    mqd_t mq = mq_open(mqName.c_str(), O_CREAT | O_RDWR | O_NONBLOCK, 0600, &attr);
    ASSERT_NE(mq, mqd_t(-1)) << strerror(errno);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(mq_send(mq, "m", 1, 0), 0);

    // A battery at 57 % and Caps Lock on.
    dir.File("sys/class/power_supply/BAT0/type", "Battery\n");
    dir.File("sys/class/power_supply/BAT0/present", "1\n");
    dir.File("sys/class/power_supply/BAT0/capacity", "57\n");
    dir.File("sys/class/power_supply/BAT0/status", "Discharging\n");
    for (const char* led : {"capslock", "numlock", "scrolllock"})
        dir.File(std::string("sys/class/leds/input3::") + led + "/brightness",
                 std::string(led) == "capslock" ? "1\n" : "0\n");
    SetSysfsRoot(dir / "sys");

    ASSERT_EQ(chdir(root.c_str()), 0);
    ClearPrograms();
    FreshState();
    ASSERT_EQ(FindStartDir(), 0u);
    LoadSettings();
    SettingsRecord& s = AppState.Settings;
    for (int i = 0; i < MonitorCount; ++i)
        s.MonitorOn[i] = 1;
    s.MonitorOn[MonDrive2] = s.MonitorOn[MonDrive3] = s.MonitorOn[MonQueue2] = 0;
    s.MonitorDrives[0] = 'C';
    s.BatteryZero = 0;
    s.LogFrequency = 1; // a write at every composition while nothing is logged
    CopyText(s.Queue1Name, SettingsPathSize, ("\\QUEUES\\" + mqName.substr(1)).c_str());
    ASSERT_EQ(DosOpenDevice("APM$", &AppState.ApmHandle), 0u);
    ASSERT_EQ(DosOpenDevice("KBD$", &AppState.KeyboardHandle), 0u);
    ASSERT_EQ(ConfigureMetricsExport(), folder);

    RefreshMonitors(0);
    // The drive's free space moves between the line's reading and the write (as on any busy
    // disk): the export still says what the line shows.
    {
        const std::string filler = root + "/filler";
        int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0) << strerror(errno);
        const std::string block(1 << 20, 'x');
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(write(fd, block.data(), block.size()), ssize_t(block.size()));
        ASSERT_EQ(fsync(fd), 0);
        close(fd);
    }
    ComposeStatusLine(1);
    struct stat st {};
    ASSERT_EQ(stat((folder + "/korvane.prom").c_str(), &st), 0) << "nothing written";

    NodeExporter exporter;
    ASSERT_TRUE(exporter.Start(folder)) << "node_exporter did not come up";
    const std::string body = HttpGet(exporter.port, "/metrics");
    auto m = Samples(body);
    SCOPED_TRACE(body);
    EXPECT_EQ(m["node_textfile_scrape_error"], 0);

    // Print jobs per queue, in the spooler's order, as the line counts them.
    EXPECT_EQ(m["korvane_print_jobs{queue=\"Alpha\"}"], 2);
    EXPECT_EQ(m["korvane_print_jobs{queue=\"Beta\"}"], 0);
    EXPECT_EQ(Numbers(monitors::Spool.reading.text), (std::vector<unsigned long>{2, 0}));
    // The queue's name as configured, its backslashes escaped.
    const std::string ipc =
        "korvane_ipc_queue_messages{name=\"\\\\QUEUES\\\\" + mqName.substr(1) + "\"}";
    EXPECT_EQ(m[ipc], 3);
    EXPECT_EQ(Numbers(monitors::Queues.reading.text).back(), 3u);
    // Processes and threads: "%lup %lut".
    auto counts = Numbers(monitors::Processes.reading.text);
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(m["korvane_processes"], counts[0]);
    EXPECT_EQ(m["korvane_threads"], counts[1]);
    // The drive, its root with the quote escaped, the same megabytes as the line.
    const std::string drive =
        "korvane_drive_free_bytes{drive=\"C\",root=\"" + dir.Root() + "/a \\\"drive\\\" root\"}";
    ASSERT_EQ(m.count(drive), 1u);
    EXPECT_NE(std::string(monitors::Drives.reading.text).find(Fixed1(m[drive])), std::string::npos)
        << monitors::Drives.reading.text;
    // Free memory and swap: the same megabytes as the line.
    ASSERT_EQ(m.count("korvane_memory_free_bytes"), 1u);
    EXPECT_NE(std::string(monitors::Ram.reading.text).find(Fixed1(m["korvane_memory_free_bytes"])),
              std::string::npos)
        << monitors::Ram.reading.text;
    if (strstr(monitors::Swap.reading.text, "Swp:")) {
        EXPECT_EQ(uint64_t(m["korvane_swap_used_bytes"]) / 1048576u,
                  Numbers(monitors::Swap.reading.text)[0]);
    } else {
        EXPECT_EQ(m.count("korvane_swap_used_bytes"), 0u);
    }
    EXPECT_DOUBLE_EQ(m["korvane_battery_ratio"], 0.57);
    EXPECT_STREQ(monitors::Battery.reading.text, "Bat: 57%");
    // The processor: the second's load and the minute's mean, the line's last two numbers.
    auto cpu = Numbers(monitors::Cpu.reading.text);
    ASSERT_GE(cpu.size(), 2u);
    EXPECT_DOUBLE_EQ(m["korvane_cpu_busy_ratio"], cpu[cpu.size() - 2] / 100.0);
    EXPECT_DOUBLE_EQ(m["korvane_cpu_busy_minute_ratio"], cpu.back() / 100.0);
    EXPECT_EQ(m[std::string("korvane_build_info{version=\"") + ReleaseText + "\"}"], 1);
    EXPECT_NEAR(m["korvane_last_update_timestamp_seconds"], double(time(nullptr)), 30);
    EXPECT_EQ(m["korvane_update_interval_seconds"], 1);
    EXPECT_GE(m["korvane_memory_total_bytes"], m["korvane_memory_free_bytes"]);
    EXPECT_STREQ(monitors::Keyboard.reading.text, "\x8C__");
    EXPECT_EQ(m["korvane_lock_key_on{key=\"caps\"}"], 1);
    EXPECT_EQ(m["korvane_lock_key_on{key=\"num\"}"], 0);
    EXPECT_EQ(m["korvane_lock_key_on{key=\"scroll\"}"], 0);
    for (const char* family : {"korvane_print_jobs", "korvane_processes", "korvane_cpu_busy_ratio"})
        EXPECT_NE(body.find(std::string("# TYPE ") + family + " gauge"), std::string::npos);

    // A job more reaches the file at the next write, and the scrape, with no other change.
    ASSERT_TRUE(cupsd.SubmitJobs("Beta", 1));
    RunMonitor(monitors::Spool);
    ComposeStatusLine(1);
    EXPECT_EQ(Samples(HttpGet(exporter.port, "/metrics"))["korvane_print_jobs{queue=\"Beta\"}"], 1);

    exporter.Stop();
    DosCloseDevice(AppState.ApmHandle);
    DosCloseDevice(AppState.KeyboardHandle);
    AppState.ApmHandle = AppState.KeyboardHandle = 0;
    SetSysfsRoot("");
    if (AppState.ProfileHandle)
        PrfCloseProfile(HINI(AppState.ProfileHandle));
    mq_close(mq);
    mq_unlink(mqName.c_str());
    ASSERT_EQ(chdir("/"), 0);
}

// Off by default; the profile's KorvaneExport application names the folder when the
// environment does not, and the settings record stays as it was.
TEST(MetricsExport, FolderFromTheProfileAndOffByDefault) {
    TempTree dir;
    ScopedEnv drives{"KORVANE_DRIVES", ("C=" + dir.Root()).c_str()};
    ScopedEnv metrics{"KORVANE_METRICS_DIR", nullptr};
    ReloadDriveMap();
    ASSERT_EQ(chdir(dir.Root().c_str()), 0);
    ClearPrograms();
    FreshState();
    ASSERT_EQ(FindStartDir(), 0u);
    LoadSettings();
    EXPECT_EQ(ConfigureMetricsExport(), "");
    ASSERT_EQ(mkdir((dir / "prom").c_str(), 0755), 0);
    const char folder[] = "C:\\prom";
    ASSERT_TRUE(PrfWriteProfileData(HINI(AppState.ProfileHandle), "KorvaneExport", "Folder", folder,
                                    sizeof folder - 1));
    SaveSettings();
    EXPECT_EQ(ConfigureMetricsExport(), dir / "prom");
    uint32_t size = 0;
    ASSERT_TRUE(PrfQueryProfileSize(HINI(AppState.ProfileHandle), "Korvane", "MainProf", &size));
    EXPECT_EQ(size, sizeof(SettingsRecord));
    for (int i = 0; i < MonitorCount; ++i)
        AppState.Settings.MonitorOn[i] = i == MonProcess;
    AppState.Settings.LogFrequency = 2;
    // What a run that died left behind is replaced by the first composition, logging or not.
    {
        FILE* f = fopen((dir / "prom/korvane.prom").c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("korvane_processes{host=\"gone\"} 999\n", f);
        fclose(f);
    }
    RefreshMonitors(0);
    ComposeStatusLine(1); // the first composition writes
    std::string first;
    {
        FILE* f = fopen((dir / "prom/korvane.prom").c_str(), "r");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        first.assign(buf, fread(buf, 1, sizeof buf, f));
        fclose(f);
    }
    // The fields that are off are exported too, refreshed by the write, and the line shows
    // only its own field.
    auto m = Samples(first);
    EXPECT_EQ(m.count("korvane_processes"), 1u) << first;
    EXPECT_EQ(m.count("korvane_cpu_busy_ratio"), 1u) << first;
    EXPECT_EQ(m.count("korvane_memory_free_bytes"), 1u) << first;
    EXPECT_EQ(monitors::Cpu.reading.text[0], 0) << monitors::Cpu.reading.text;
    EXPECT_EQ(monitors::Ram.reading.text[0], 0) << monitors::Ram.reading.text;
    EXPECT_EQ(first.find("host=\"gone\""), std::string::npos) << first;
    // A normal end takes the file away; Prometheus then stops serving its figures.
    EndMetricsExport();
    struct stat st {};
    EXPECT_EQ(stat((dir / "prom/korvane.prom").c_str(), &st), -1);
    if (AppState.ProfileHandle)
        PrfCloseProfile(HINI(AppState.ProfileHandle));
    ASSERT_EQ(chdir("/"), 0);
}

} // namespace
