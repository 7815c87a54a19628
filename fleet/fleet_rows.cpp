// SPDX-License-Identifier: MIT
#include "fleet/fleet_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core/appstate.h"
#include "listwin/listtext.h"
#include "monitors/drivemon.h"
#include "monitors/memory.h"
#include "monitors/spool.h"
#include "platform/codepage.h"
#include "platform/profile.h"

namespace {

const std::string* Label(const PromSample& s, const char* name) {
    auto it = s.labels.find(name);
    return it == s.labels.end() ? nullptr : &it->second;
}

std::string LabelOr(const PromSample& s, const char* name) {
    const std::string* v = Label(s, name);
    return v ? *v : "";
}

// A metric name's part behind "korvane_".
void TakeFigure(FleetHost& h, const std::string& name, const PromSample& s) {
    HostFigures& f = h.figures;
    const double v = s.value;
    if (name == "cpu_busy_ratio")
        f.cpu = v;
    else if (name == "cpu_busy_minute_ratio")
        f.cpuMinute = v;
    else if (name == "memory_free_bytes")
        f.memFree = v;
    else if (name == "memory_total_bytes")
        f.memTotal = v;
    else if (name == "swap_used_bytes")
        f.swapUsed = v;
    else if (name == "processes")
        f.processes = v;
    else if (name == "threads")
        f.threads = v;
    else if (name == "last_update_timestamp_seconds")
        h.lastUpdate = v;
    else if (name == "update_interval_seconds")
        h.interval = v;
    else if (name == "drive_free_bytes") {
        const std::string drive = LabelOr(s, "drive");
        if (drive.size() == 1 && isalpha(static_cast<unsigned char>(drive[0])))
            f.drives.emplace_back(char(toupper(static_cast<unsigned char>(drive[0]))), v);
    } else if (name == "print_jobs")
        f.printQueues.emplace_back(LabelOr(s, "queue"), v);
}

// Whole figures as the line shows them: clamped to what its formats hold.
unsigned long Whole(double v, double max = 4294967295.0) {
    if (!(v > 0))
        return 0;
    return static_cast<unsigned long>(std::min(std::floor(v + 0.5), max));
}

std::string Text(const char* format, auto... args) {
    char buf[SlotSize];
    FormatText(buf, sizeof buf, format, args...);
    return buf;
}

struct Columns {
    std::vector<std::string> cells;
};

Columns HostColumns(const FleetHost& h, double now, int refreshSeconds) {
    const HostFigures& f = h.figures;
    Columns c;
    c.cells.push_back(VisibleUtf8(h.host));
    c.cells.push_back(
        AgeText(h.lastUpdate ? std::optional<double>(now - *h.lastUpdate) : std::nullopt));
    c.cells.push_back(f.cpu && f.cpuMinute
                          ? Text("CPU: %2hu%% %2hu%%",
                                 static_cast<unsigned short>(Whole(*f.cpu * 100, 100)),
                                 static_cast<unsigned short>(Whole(*f.cpuMinute * 100, 100)))
                          : "-");
    if (f.memFree && f.memTotal && *f.memTotal > 0) {
        char buf[SlotSize];
        FormatRamText(buf, sizeof buf, static_cast<int64_t>(std::min(*f.memFree, 9.0e18)),
                      static_cast<uint64_t>(std::min(*f.memTotal, 1.8e19)), false, false);
        c.cells.push_back(buf);
    } else {
        c.cells.push_back("-");
    }
    c.cells.push_back(f.swapUsed ? Text("Swp: %llum", static_cast<unsigned long long>(
                                                          Whole(*f.swapUsed, 1.8e19) / 1048576u))
                                 : "-");
    std::string drives;
    std::vector<std::pair<char, double>> sorted = f.drives;
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [letter, bytes] : sorted) {
        char one[SlotSize];
        FormatFreeBytes(letter, one, sizeof one, int(sorted.size()),
                        static_cast<uint64_t>(std::max(0.0, std::min(bytes, 1.8e19))));
        drives += (drives.empty() ? "" : " ") + std::string(one);
    }
    c.cells.push_back(drives.empty() ? "-" : drives);
    c.cells.push_back(
        f.processes && f.threads ? Text("%lup %lut", Whole(*f.processes), Whole(*f.threads)) : "-");
    if (f.printQueues.empty()) {
        c.cells.push_back("-");
    } else {
        std::vector<std::pair<std::string, double>> queues = f.printQueues;
        std::sort(queues.begin(), queues.end());
        std::vector<uint16_t> jobs;
        for (const auto& q : queues)
            jobs.push_back(static_cast<uint16_t>(Whole(q.second, 65535)));
        char buf[SlotSize];
        FormatSpoolText(buf, sizeof buf, jobs.data(), jobs.size(), false);
        c.cells.push_back(buf);
    }
    switch (StateOf(h, now, refreshSeconds)) {
    case HostState::Down:
        c.cells.push_back("DOWN (scrape fails)");
        break;
    case HostState::Stale:
        c.cells.push_back("STALE");
        break;
    default:
        c.cells.push_back("");
    }
    return c;
}

const char* const HeaderCells[] = {"Host",   "Updated", "CPU",   "RAM",  "Swap",
                                   "Drives", "Tasks",   "Print", "State"};
constexpr size_t CellCount = std::size(HeaderCells);

size_t Characters(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80;
    return n;
}

std::vector<size_t> Widths(const std::vector<Columns>& rows) {
    std::vector<size_t> w(CellCount);
    for (size_t i = 0; i < CellCount; ++i)
        w[i] = strlen(HeaderCells[i]) + 1;
    for (const Columns& r : rows)
        for (size_t i = 0; i < CellCount; ++i)
            w[i] = std::max(w[i], Characters(r.cells[i]) + 1);
    return w;
}

std::string Join(const std::vector<std::string>& cells, const std::vector<size_t>& widths) {
    std::string row = cells.back();
    for (size_t i = CellCount - 1; i-- > 0;)
        row = ValueColumnRow(cells[i], widths[i], row);
    while (!row.empty() && row.back() == ' ')
        row.pop_back();
    return row;
}

std::vector<Columns> AllColumns(const FleetTable& table, int refreshSeconds) {
    std::vector<Columns> rows;
    for (const FleetHost* h : table.Hosts())
        rows.push_back(HostColumns(*h, table.Time(), refreshSeconds));
    return rows;
}

} // namespace

const char* FleetQueryText(FleetQuery q) {
    switch (q) {
    case QueryFigures:
        return "{__name__=~\"korvane_.+\",host!=\"\"}";
    case QuerySeen:
        return "last_over_time(korvane_last_update_timestamp_seconds{host!=\"\"}[1h])";
    default:
        return "up";
    }
}

void FleetTable::Take(const FleetAnswer& answer) {
    // An empty vector carries no time: any of the three tells it (they are asked together).
    for (const PromVector& v : answer.vectors)
        time_ = std::max(time_, v.time);
    for (auto& [name, h] : hosts_)
        h.live = false;
    // The hosts of the hour, with their last update even when their scrape fails now.
    for (const PromSample& s : answer.vectors[QuerySeen].samples) {
        const std::string host = LabelOr(s, "host");
        if (host.empty())
            continue;
        FleetHost& h = hosts_[host];
        h.host = host;
        if (!h.lastUpdate || s.value > *h.lastUpdate) {
            h.lastUpdate = s.value;
            h.job = LabelOr(s, "job");
            h.instance = LabelOr(s, "instance");
        }
    }
    // The live figures replace the kept ones whole: a drive or queue no longer exported goes.
    std::map<std::string, FleetHost> fresh;
    for (const PromSample& s : answer.vectors[QueryFigures].samples) {
        const std::string host = LabelOr(s, "host");
        const std::string name = LabelOr(s, "__name__");
        if (host.empty() || name.rfind("korvane_", 0) != 0)
            continue;
        FleetHost& f = fresh[host];
        // One host behind two targets: the one updated last stands.
        if (f.instance.empty()) {
            f.job = LabelOr(s, "job");
            f.instance = LabelOr(s, "instance");
        } else if (f.instance != LabelOr(s, "instance") || f.job != LabelOr(s, "job")) {
            continue;
        }
        TakeFigure(f, name.substr(8), s);
    }
    for (auto& [host, f] : fresh) {
        FleetHost& h = hosts_[host];
        h.host = host;
        h.job = f.job;
        h.instance = f.instance;
        h.figures = std::move(f.figures);
        if (f.lastUpdate)
            h.lastUpdate = f.lastUpdate;
        h.interval = f.interval;
        h.live = true;
    }
    std::map<std::pair<std::string, std::string>, double> up;
    for (const PromSample& s : answer.vectors[QueryUp].samples)
        up[{LabelOr(s, "job"), LabelOr(s, "instance")}] = s.value;
    for (auto& [name, h] : hosts_) {
        auto it = up.find({h.job, h.instance});
        h.up = it == up.end() ? std::nullopt : std::optional<bool>(it->second == 1);
    }
}

std::vector<const FleetHost*> FleetTable::Hosts() const {
    std::vector<const FleetHost*> out;
    for (const auto& [name, h] : hosts_)
        out.push_back(&h);
    // By name as a reader sorts it: letters whatever their case, then byte order.
    std::stable_sort(out.begin(), out.end(), [](const FleetHost* a, const FleetHost* b) {
        int c = strcasecmp(a->host.c_str(), b->host.c_str());
        return c != 0 ? c < 0 : a->host < b->host;
    });
    return out;
}

HostState StateOf(const FleetHost& h, double now, int refreshSeconds) {
    if (h.up && !*h.up)
        return HostState::Down;
    const double interval = std::max(h.interval, double(refreshSeconds));
    if (!h.live || !h.lastUpdate || now - *h.lastUpdate > 3 * interval)
        return HostState::Stale;
    return HostState::Current;
}

std::string AgeText(std::optional<double> seconds) {
    if (!seconds)
        return "-";
    const long long s = *seconds > 0 ? static_cast<long long>(*seconds + 0.5) : 0;
    char buf[32];
    if (s < 60)
        snprintf(buf, sizeof buf, "%llds", s);
    else if (s < 3600)
        snprintf(buf, sizeof buf, "%lldm%02llds", s / 60, s % 60);
    else if (s < 86400)
        snprintf(buf, sizeof buf, "%lldh%02lldm", s / 3600, s % 3600 / 60);
    else
        snprintf(buf, sizeof buf, "%lldd%02lldh", s / 86400, s % 86400 / 3600);
    return buf;
}

std::string FleetHeader(const FleetTable& table) {
    return Join(std::vector<std::string>(std::begin(HeaderCells), std::end(HeaderCells)),
                Widths(AllColumns(table, 0)));
}

std::vector<std::string> FleetRows(const FleetTable& table, int refreshSeconds) {
    std::vector<Columns> rows = AllColumns(table, refreshSeconds);
    // The mark's text does not change the widths of the columns before it.
    std::vector<size_t> widths = Widths(rows);
    std::vector<std::string> out;
    for (const Columns& r : rows)
        out.push_back(Join(r.cells, widths));
    return out;
}

FleetSettings ReadFleetSettings(uint32_t profile) {
    FleetSettings s;
    if (const char* env = getenv("KORVANE_PROMETHEUS_URL"); env && *env)
        s.server = env;
    char value[1024] = {};
    uint32_t size = sizeof value - 1;
    if (s.server.empty() && profile &&
        PrfQueryProfileData(HINI(profile), FleetProfileApp, "Server", value, &size))
        s.server.assign(value, strnlen(value, size));
    int32_t refresh = 0;
    size = sizeof refresh;
    if (profile &&
        PrfQueryProfileData(HINI(profile), FleetProfileApp, "Refresh", &refresh, &size) &&
        size == sizeof refresh && refresh >= 1 && refresh <= 3600)
        s.refreshSeconds = refresh;
    return s;
}

bool StoreFleetRefresh(uint32_t profile, int seconds) {
    const int32_t value = seconds;
    return profile &&
           PrfWriteProfileData(HINI(profile), FleetProfileApp, "Refresh", &value, sizeof value);
}
