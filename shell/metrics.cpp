// SPDX-License-Identifier: MIT
#include "shell/metrics.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <unistd.h>
#include <vector>

#include "core/appstate.h"
#include "monitors/memory.h"
#include "monitors/monitor.h"
#include "platform/drives.h"
#include "platform/linux/safefile.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "shell/settings.h"

namespace {

constexpr const char* ExportApp = "KorvaneExport";
constexpr const char* FolderKey = "Folder";
constexpr const char* FileName = "korvane.prom";

bool Configured = false;
std::string Folder;   // host path; "" = off
int Countdown = 0;    // compositions until the next write while nothing is logged
int LastError = 0;    // said once on stderr until a write works again
bool Written = false; // a file of this run is there to be removed at the end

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
        // The lead byte gives the length: 0xC3 makes 2, 0xE2 makes 3, 0xF0 makes 4. A stray
        // continuation byte such as 0x80 makes 0 and is rejected.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k)
            ok = (s[i + k] & 0xC0) == 0x80;
        // 0xC0 and 0xC1 could only start an overlong form of an ASCII character.
        if (ok && len == 2)
            ok = c >= 0xC2;
        // After 0xE0 a second byte below 0xA0 is overlong; after 0xED one from 0xA0 up would
        // encode a surrogate.
        if (ok && len == 3)
            ok = !(c == 0xE0 && s[i + 1] < 0xA0) && !(c == 0xED && s[i + 1] >= 0xA0);
        // After 0xF0 a second byte below 0x90 is overlong; after 0xF4 one from 0x90 up lies beyond
        // U+10FFFF.
        if (ok && len == 4)
            ok = c <= 0xF4 && !(c == 0xF0 && s[i + 1] < 0x90) && !(c == 0xF4 && s[i + 1] >= 0x90);
        // Only one byte is given up, so reading resumes at the next: 0xE2 followed by "A" yields
        // U+FFFD and then "A".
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

std::string Label(const char* name, const std::string& value) {
    return std::string(name) + "=\"" + LabelValue(value) + "\"";
}

// The machine's name, on every series: one Prometheus then tells many machines apart even
// behind one scrape target.
std::string HostLabel() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || !name[0])
        return Label("host", "localhost");
    return Label("host", name);
}

std::string Number(double value) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

struct Family {
    Family(std::string& out, const std::string& host, const char* name, const char* help)
        : out(out), host(host), name(name), help(help) {}
    std::string& out;
    const std::string& host;
    const char* name;
    const char* help;
    bool started = false;
    std::vector<std::string> seen;
    // A label set given twice (one queue watched twice) would make the scraper drop every
    // figure: the first one stands.
    void Sample(const std::string& labels, unsigned long long value) {
        Put(labels, std::to_string(value));
    }
    void Ratio(const std::string& labels, double value) { Put(labels, Number(value)); }
    void Put(const std::string& labels, const std::string& value) {
        for (const std::string& l : seen)
            if (l == labels)
                return;
        seen.push_back(labels);
        if (!started) {
            out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " gauge\n";
            started = true;
        }
        out += std::string(name) + "{" + host + (labels.empty() ? "" : ",") + labels + "} " +
               value + "\n";
    }
};

// A path starting with '/' is already a host path; anything else is resolved as an OS/2 path. One
// that cannot be resolved gives "", which turns the export off.
std::string ResolveFolder(const std::string& configured) {
    if (configured.empty() || configured[0] == '/')
        return configured;
    std::string host;
    return ResolveOs2Path(configured, host) == NO_ERROR ? host : "";
}

// A row of several fields (the drives, the two IPC queues) read for its hidden ones keeps
// the numbers its shown fields had: the export then says what the line says, not a reading
// taken a moment later.
std::vector<Figure> KeepShownFields(const bool* shownOn, const Reading& shown,
                                    const Reading& fresh) {
    std::vector<Figure> out;
    for (uint8_t field = 0; field < MonitorFieldsMax; ++field)
        for (const Figure& f : shownOn[field] ? shown.figures : fresh.figures)
            if (f.field == field)
                out.push_back(f);
    return out;
}

// Every monitor that can answer is exported, not only the fields on the line: a row with a
// switch off is read here, at the export's pace, with all its fields asked for, into a
// reading of the export's own; the line keeps the row's reading.
std::vector<std::vector<Figure>> ReadAllMonitors() {
    std::vector<std::vector<Figure>> out;
    for (Monitor* m : MonitorLine()) {
        if (!m->figures || (m->available && !m->available()))
            continue;
        MonitorContext context = MonitorContextFor(*m);
        bool allOn = true;
        for (size_t i = 0; i < std::size(m->switches); ++i)
            allOn = allOn && (m->switches[i].id < 0 || context.on[i]);
        if (allOn) { // the line's own refresh keeps it
            out.push_back(m->reading.figures);
            continue;
        }
        bool shownOn[MonitorFieldsMax];
        std::copy(std::begin(context.on), std::end(context.on), shownOn);
        for (size_t i = 0; i < std::size(m->switches); ++i)
            context.on[i] = context.on[i] || m->switches[i].id >= 0;
        Reading fresh = m->reading;
        m->read(context, fresh);
        out.push_back(KeepShownFields(shownOn, m->reading, fresh));
    }
    return out;
}

// The readings' figures of one kind, in the rows' order.
std::vector<const Figure*> OfKind(const std::vector<std::vector<Figure>>& readings,
                                  FigureKind kind) {
    std::vector<const Figure*> out;
    for (const std::vector<Figure>& figures : readings)
        for (const Figure& f : figures)
            if (f.kind == kind)
                out.push_back(&f);
    return out;
}

void Write() {
    std::string text = MetricsText(ReadAllMonitors());
    // Until the folder first opens (made after the start), it is looked for at each write.
    int err = Held.Held() ? 0 : Held.Open(Folder);
    if (!err)
        err = host::SafeReplaceAt(Held.Fd(), FileName, text.data(), text.size(), 0644, false);
    if (err && err != LastError)
        fprintf(stderr, "korvane: cannot write %s/%s: %s\n", Folder.c_str(), FileName,
                strerror(err));
    LastError = err;
    Written = Written || err == 0;
}

} // namespace

std::string ConfigureMetricsExport() {
    Configured = true;
    Countdown = 0; // the first composition writes: a file a run before left is replaced at once
    const char* env = getenv("KORVANE_METRICS_DIR");
    std::string configured = env ? env : "";
    if (configured.empty() && AppState.ProfileHandle) {
        char value[SettingsPathSize] = {};
        uint32_t size = sizeof value - 1;
        if (PrfQueryProfileData(HINI(AppState.ProfileHandle), ExportApp, FolderKey, value, &size))
            configured.assign(value, strnlen(value, size));
    }
    std::string folder = ResolveFolder(configured);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder != Folder)
        EndMetricsExport(); // the figures move: the old folder's file goes with them
    Folder = folder;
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
    if (!Written && LastError == 0) {
        Write();
        Countdown = AppState.Settings.LogFrequency < 1 ? 1 : AppState.Settings.LogFrequency;
        return;
    }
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

void EndMetricsExport() {
    // Prometheus would serve the last figures for as long as the file stays: a korvane that
    // ended normally takes it away; one that died leaves korvane_last_update_timestamp_seconds
    // behind for an alert to see.
    if (Written && Held.Held())
        unlinkat(Held.Fd(), FileName, 0);
    Written = false;
}

std::string MetricsText(const std::vector<std::vector<Figure>>& readings) {
    auto of = [&readings](FigureKind kind) { return OfKind(readings, kind); };
    const std::string host = HostLabel();
    std::string out;
    Family{out, host, "korvane_build_info", "Korvane's release; always 1."}.Sample(
        Label("version", ReleaseText), 1);
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        Family{out, host, "korvane_last_update_timestamp_seconds",
               "When korvane wrote these figures, in seconds since the epoch."}
            .Ratio("", double(now.tv_sec) + double(now.tv_nsec / 1000000) / 1000.0);
    }
    Family{out, host, "korvane_update_interval_seconds",
           "Seconds between two writes of these figures."}
        .Sample("",
                unsigned(AppState.Settings.LogFrequency < 1 ? 1 : AppState.Settings.LogFrequency));
    Family jobs{out, host, "korvane_print_jobs", "Print jobs waiting in a queue of the spooler."};
    for (const Figure* f : of(FigureKind::PrintJobs))
        jobs.Sample(Label("queue", f->name), f->value);
    Family ipc{out, host, "korvane_ipc_queue_messages",
               "Messages waiting in a watched IPC (POSIX message) queue."};
    for (const Figure* f : of(FigureKind::IpcMessages))
        ipc.Sample(Label("name", f->name), f->value);
    for (const Figure* f : of(FigureKind::Processes))
        Family{out, host, "korvane_processes", "Processes running."}.Sample("", f->value);
    for (const Figure* f : of(FigureKind::Threads))
        Family{out, host, "korvane_threads", "Threads of all processes."}.Sample("", f->value);
    Family drives{out, host, "korvane_drive_free_bytes",
                  "Free space of a watched drive, as an unprivileged user may use it."};
    for (const Figure* f : of(FigureKind::DriveFreeBytes)) {
        const DriveInfo* info = f->name.empty() ? nullptr : DriveOf(f->name[0]);
        drives.Sample(Label("drive", f->name) + "," + Label("root", info ? info->root : ""),
                      f->value);
    }
    for (const Figure* f : of(FigureKind::SwapUsedBytes))
        Family{out, host, "korvane_swap_used_bytes", "Swap space in use."}.Sample("", f->value);
    for (const Figure* f : of(FigureKind::MemoryFreeBytes)) {
        Family{out, host, "korvane_memory_free_bytes",
               "Memory that can still be allocated without swapping."}
            .Sample("", f->value);
        Family{out, host, "korvane_memory_total_bytes", "Physical memory."}.Sample(
            "", PhysicalMemory());
    }
    for (const Figure* f : of(FigureKind::BatteryPercent))
        Family{out, host, "korvane_battery_ratio", "Charge of the batteries, 0 to 1."}.Ratio(
            "", f->value / 100.0);
    for (const Figure* f : of(FigureKind::CpuBusyPercent))
        Family{out, host, "korvane_cpu_busy_ratio", "Processor load over the last second, 0 to 1."}
            .Ratio("", f->value / 100.0);
    for (const Figure* f : of(FigureKind::CpuBusyMinutePercent))
        Family{out, host, "korvane_cpu_busy_minute_ratio",
               "Processor load, mean of the last minute's seconds, 0 to 1."}
            .Ratio("", f->value / 100.0);
    // The keys' state is known while their device is open.
    Family keys{out, host, "korvane_lock_key_on", "1 while a lock key is on."};
    for (const Figure* f :
         AppState.KeyboardHandle != 0 ? of(FigureKind::LockKey) : std::vector<const Figure*>{})
        keys.Sample(Label("key", f->name), f->value);
    return out;
}
