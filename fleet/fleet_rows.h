// SPDX-License-Identifier: MIT
// The Fleet window's rows, free of any window and of Qt: what the window asks Prometheus, the
// hosts it keeps between two refreshes, and their rows in the texts the status line uses. The
// queries name metrics only, never a host or a label value that came from outside, so nothing
// a scraped machine exports can change what is asked.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One element of an instant vector: its labels (the metric's name as "__name__", when the
// query kept it) and its value.
struct PromSample {
    std::map<std::string, std::string> labels;
    double value = 0;
};
struct PromVector {
    double time = 0; // the evaluation's time, Prometheus's clock, seconds since the epoch
    std::vector<PromSample> samples;
};

// What one refresh asks, in this order (FleetQueries), and what it got back.
enum FleetQuery { QueryFigures, QuerySeen, QueryUp, FleetQueryCount };
struct FleetAnswer {
    PromVector vectors[FleetQueryCount];
};
// The expressions of the three queries: every korvane series as it stands; the last update
// of every host seen within the hour (so a host whose scrape fails keeps its row); the
// scrape status of every target.
const char* FleetQueryText(FleetQuery q);

struct HostFigures {
    std::optional<double> cpu, cpuMinute; // ratios 0..1
    std::optional<double> memFree, memTotal, swapUsed, processes, threads;
    std::vector<std::pair<char, double>> drives;             // letter, free bytes
    std::vector<std::pair<std::string, double>> printQueues; // queue, jobs
};

struct FleetHost {
    std::string host;                 // the host label, as exported (UTF-8)
    std::string job, instance;        // the scrape target that carries it
    std::optional<double> lastUpdate; // korvane_last_update_timestamp_seconds
    double interval = 0;              // korvane_update_interval_seconds (0: unknown)
    bool live = false;                // in the scrape now
    std::optional<bool> up;           // its target's `up`
    HostFigures figures;              // the last ones seen (kept while it is not live)
};

// The hosts a window knows: each refresh's answer laid over what the earlier ones showed, so
// a host that stops answering stays, marked.
class FleetTable {
  public:
    void Take(const FleetAnswer& answer);
    // Sorted by host.
    std::vector<const FleetHost*> Hosts() const;
    double Time() const { return time_; }

  private:
    std::map<std::string, FleetHost> hosts_;
    double time_ = 0;
};

// Why a row is marked: its target's scrape fails; its last update is older than three
// intervals (its own, or the window's refresh when that is longer) or it left the scrape.
enum class HostState { Current, Stale, Down };
HostState StateOf(const FleetHost& h, double now, int refreshSeconds);

// "5s", "2m05s", "1h02m", "3d04h"; "-" when unknown.
std::string AgeText(std::optional<double> seconds);

// The header line and one row per host, columns aligned by character: host, age of the last
// update, then the status line's texts (CPU, Ram, Swp, drives, processes and threads, Spl),
// and the mark. Host names are shown with control characters made visible.
std::string FleetHeader(const FleetTable& table);
std::vector<std::string> FleetRows(const FleetTable& table, int refreshSeconds);

// Where the window finds its server and how often it asks.
struct FleetSettings {
    std::string server; // base URL, "" when none is set
    int refreshSeconds = 10;
};
constexpr const char* FleetProfileApp = "KorvaneFleet";
constexpr int FleetRefreshChoices[] = {2, 5, 10, 30, 60};
// KORVANE_PROMETHEUS_URL, else the keys "Server" and "Refresh" of KorvaneFleet in the profile
// (0: none open).
FleetSettings ReadFleetSettings(uint32_t profile);
bool StoreFleetRefresh(uint32_t profile, int seconds);
