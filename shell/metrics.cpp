// SPDX-License-Identifier: MIT
#include "shell/metrics.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/appstate.h"
#include "monitors/battery.h"
#include "monitors/figures.h"
#include "monitors/monitor.h"
#include "platform/drives.h"
#include "platform/linux/safefile.h"
#include "platform/paths.h"
#include "platform/profile.h"

namespace {

constexpr const char* ExportApp = "KorvaneExport";
constexpr const char* FolderKey = "Folder";
constexpr const char* FileName = "korvane.prom";

bool Configured = false;
std::string Folder; // host path; "" = off
int Countdown = 0;  // compositions until the next write while nothing is logged
int LastError = 0;  // said once on stderr until a write works again

// Folder, opened once: a folder swapped for a link afterwards is not followed.
host::HeldFolder Held;

// Label values are UTF-8 with \, " and line feeds escaped; bytes that are no UTF-8 (a host
// name in another encoding) become U+FFFD, which the format accepts.
std::string LabelValue(const std::string& text) {
    std::string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = s[i];
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k)
            ok = (s[i + k] & 0xC0) == 0x80;
        if (ok && len == 2)
            ok = c >= 0xC2;
        if (ok && len == 3)
            ok = !(c == 0xE0 && s[i + 1] < 0xA0) && !(c == 0xED && s[i + 1] >= 0xA0);
        if (ok && len == 4)
            ok = c <= 0xF4 && !(c == 0xF0 && s[i + 1] < 0x90) && !(c == 0xF4 && s[i + 1] >= 0x90);
        if (!ok) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out.append(text, i, len);
        i += len;
    }
    return out;
}

struct Family {
    Family(std::string& out, const char* name, const char* help)
        : out(out), name(name), help(help) {}
    std::string& out;
    const char* name;
    const char* help;
    bool started = false;
    std::vector<std::string> seen;
    // A label set given twice (one queue watched twice) would make the scraper drop every
    // figure: the first one stands.
    void Sample(const std::string& labels, unsigned long long value) {
        for (const std::string& l : seen)
            if (l == labels)
                return;
        seen.push_back(labels);
        if (!started) {
            out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " gauge\n";
            started = true;
        }
        out += name;
        if (!labels.empty())
            out += "{" + labels + "}";
        out += " " + std::to_string(value) + "\n";
    }
};

std::string Label(const char* name, const std::string& value) {
    return std::string(name) + "=\"" + LabelValue(value) + "\"";
}

std::string ResolveFolder(const std::string& configured) {
    if (configured.empty() || configured[0] == '/')
        return configured;
    std::string host;
    return ResolveOs2Path(configured, host) == NO_ERROR ? host : "";
}

void Write() {
    std::string text = MetricsText();
    // Until the folder first opens (made after the start), it is looked for at each write.
    int err = Held.Held() ? 0 : Held.Open(Folder);
    if (!err)
        err = host::SafeReplaceAt(Held.Fd(), FileName, text.data(), text.size(), 0644, false);
    if (err && err != LastError)
        fprintf(stderr, "korvane: cannot write %s/%s: %s\n", Folder.c_str(), FileName,
                strerror(err));
    LastError = err;
}

} // namespace

std::string ConfigureMetricsExport() {
    Configured = true;
    Countdown = 0;
    const char* env = getenv("KORVANE_METRICS_DIR");
    std::string configured = env ? env : "";
    if (configured.empty() && AppState.ProfileHandle) {
        char value[SettingsPathSize] = {};
        uint32_t size = sizeof value - 1;
        if (PrfQueryProfileData(HINI(AppState.ProfileHandle), ExportApp, FolderKey, value, &size))
            configured.assign(value, strnlen(value, size));
    }
    Folder = ResolveFolder(configured);
    while (Folder.size() > 1 && Folder.back() == '/')
        Folder.pop_back();
    Held.Close();
    if (!Folder.empty())
        Held.Open(Folder);
    return Folder;
}

void MetricsComposed(bool logTick) {
    if (!Configured)
        ConfigureMetricsExport();
    if (Folder.empty())
        return;
    if (AppState.LogHandle != 0 || logTick) {
        if (logTick)
            Write();
        return;
    }
    if (--Countdown > 0)
        return;
    Countdown = AppState.Settings.LogFrequency < 1 ? 1 : AppState.Settings.LogFrequency;
    Write();
}

std::string MetricsText() {
    const MonitorFigures& f = Figures;
    std::string out;
    if (MonitorIsOn(MonSpool) && f.spool) {
        Family jobs{out, "korvane_print_jobs", "Print jobs waiting in a queue of the spooler."};
        for (const PrintQueueFigure& q : f.printQueues)
            jobs.Sample(Label("queue", q.name), q.jobs);
    }
    {
        Family ipc{out, "korvane_ipc_queue_messages",
                   "Messages waiting in a watched IPC (POSIX message) queue."};
        for (int i = 0; i < 2; ++i)
            if (MonitorIsOn(i == 0 ? MonQueue1 : MonQueue2) && f.ipc[i].valid)
                ipc.Sample(Label("name", f.ipc[i].name), f.ipc[i].messages);
    }
    if (MonitorIsOn(MonProcess) && f.processes) {
        Family{out, "korvane_processes", "Processes running."}.Sample("", f.processCount);
        Family{out, "korvane_threads", "Threads of all processes."}.Sample("", f.threadCount);
    }
    {
        Family drives{out, "korvane_drive_free_bytes",
                      "Free space of a watched drive, as an unprivileged user may use it."};
        const MonitorId ids[3] = {MonDrive1, MonDrive2, MonDrive3};
        for (int i = 0; i < 3; ++i) {
            const DriveFigure& d = f.drives[i];
            if (!MonitorIsOn(ids[i]) || !d.valid)
                continue;
            const DriveInfo* info = DriveOf(d.letter);
            drives.Sample(Label("drive", std::string(1, d.letter)) + "," +
                              Label("root", info ? info->root : ""),
                          d.freeBytes);
        }
    }
    if (MonitorIsOn(MonSwap) && f.swap)
        Family{out, "korvane_swap_used_bytes", "Swap space in use."}.Sample("", f.swapUsedBytes);
    if (MonitorIsOn(MonFreeRam) && f.memory)
        Family{out, "korvane_memory_free_bytes",
               "Memory that can still be allocated without swapping."}
            .Sample("", f.memoryFreeBytes);
    if (MonitorShown(monitors::Battery) && f.battery) // its switch on and its device open
        Family{out, "korvane_battery_percent", "Charge of the batteries, in percent."}.Sample(
            "", f.batteryPercent);
    if (MonitorIsOn(MonCpu) && f.cpu) {
        Family{out, "korvane_cpu_busy_percent", "Processor load over the last second, in percent."}
            .Sample("", f.cpuBusyPercent);
        Family{out, "korvane_cpu_busy_minute_percent",
               "Processor load, mean of the last minute's seconds, in percent."}
            .Sample("", f.cpuBusyMinutePercent);
    }
    if (MonitorIsOn(MonKeyboard) && AppState.KeyboardHandle != 0 && f.keys) {
        Family keys{out, "korvane_lock_key_on", "1 while a lock key is on."};
        keys.Sample(Label("key", "caps"), f.capsLock);
        keys.Sample(Label("key", "num"), f.numLock);
        keys.Sample(Label("key", "scroll"), f.scrollLock);
    }
    return out;
}
