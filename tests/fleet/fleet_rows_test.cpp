// SPDX-License-Identifier: MIT
// The Fleet window's rows without a window or a server: answers laid into the table, the
// status line's texts per host, the marks, the order, and host names from outside.
#include <gtest/gtest.h>

#include "fleet/fleet_rows.h"

namespace {

constexpr double Now = 1800000000;

PromSample S(std::map<std::string, std::string> labels, double v) {
    return {std::move(labels), v};
}

// The korvane series of one host behind one target, as Prometheus returns them.
void AddHost(FleetAnswer& a, const std::string& host, const std::string& instance, double updated,
             double cpu) {
    auto k = [&](const char* name, std::map<std::string, std::string> more = {}) {
        more["__name__"] = name;
        more["host"] = host;
        more["job"] = "korvane";
        more["instance"] = instance;
        return more;
    };
    auto& f = a.vectors[QueryFigures].samples;
    f.push_back(S(k("korvane_last_update_timestamp_seconds"), updated));
    f.push_back(S(k("korvane_update_interval_seconds"), 3));
    f.push_back(S(k("korvane_cpu_busy_ratio"), cpu));
    f.push_back(S(k("korvane_cpu_busy_minute_ratio"), 0.07));
    f.push_back(S(k("korvane_memory_free_bytes"), 3221225472.0));
    f.push_back(S(k("korvane_memory_total_bytes"), 8589934592.0));
    f.push_back(S(k("korvane_swap_used_bytes"), 52428800));
    f.push_back(S(k("korvane_drive_free_bytes", {{"drive", "D"}, {"root", "/d"}}), 524288));
    f.push_back(S(k("korvane_drive_free_bytes", {{"drive", "C"}, {"root", "/"}}), 10737418240.0));
    f.push_back(S(k("korvane_processes"), 210));
    f.push_back(S(k("korvane_threads"), 912));
    f.push_back(S(k("korvane_print_jobs", {{"queue", "Zeta"}}), 0));
    f.push_back(S(k("korvane_print_jobs", {{"queue", "Alpha"}}), 4));
    a.vectors[QuerySeen].samples.push_back(
        S({{"host", host}, {"job", "korvane"}, {"instance", instance}}, updated));
}

FleetAnswer Answer() {
    FleetAnswer a;
    for (PromVector& v : a.vectors)
        v.time = Now;
    return a;
}

void Up(FleetAnswer& a, const std::string& instance, double v) {
    a.vectors[QueryUp].samples.push_back(
        S({{"__name__", "up"}, {"job", "korvane"}, {"instance", instance}}, v));
}

TEST(FleetRows, EachHostInTheStatusLinesTextsSortedByName) {
    FleetAnswer a = Answer();
    AddHost(a, "zulu", "10.0.0.1:9100", Now - 2, 0.42);
    AddHost(a, "Alpha", "10.0.0.2:9100", Now - 125, 0.05);
    AddHost(a, "bravo", "10.0.0.2:9100", Now - 1, 1.0); // two hosts behind one target
    Up(a, "10.0.0.1:9100", 1);
    Up(a, "10.0.0.2:9100", 1);
    FleetTable t;
    t.Take(a);
    auto rows = FleetRows(t, 10);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].rfind("Alpha ", 0), 0u) << rows[0];
    EXPECT_EQ(rows[1].rfind("bravo ", 0), 0u) << rows[1];
    EXPECT_EQ(rows[2].rfind("zulu ", 0), 0u) << rows[2];
    for (const char* text : {"CPU: 42%  7%", "Ram: 3072.0m 37%", "Swp: 50m", "C:10240.0m D:512k",
                             "210p 912t", "Spl: 4/0", " 2s "})
        EXPECT_NE(rows[2].find(text), std::string::npos) << text << " in " << rows[2];
    EXPECT_NE(rows[1].find("CPU: 100%  7%"), std::string::npos) << rows[1];
    // Two minutes old against a 10 s refresh: stale; the others current.
    EXPECT_NE(rows[0].find("2m05s"), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find("STALE"), std::string::npos) << rows[0];
    EXPECT_EQ(rows[2].find("STALE"), std::string::npos) << rows[2];
    // The columns line up under the header.
    const std::string header = FleetHeader(t);
    EXPECT_EQ(header.find("Updated"), rows[0].find("2m05s")) << header << "\n" << rows[0];
    EXPECT_EQ(header.find("CPU"), rows[0].find("CPU:")) << header << "\n" << rows[0];
}

// A host whose scrape fails keeps its row and its last figures, marked; it is found again
// by the hour's last update even by a window that never saw it live.
TEST(FleetRows, AHostThatStopsAnsweringStaysMarked) {
    FleetAnswer first = Answer();
    AddHost(first, "web1", "h1:9100", Now - 1, 0.30);
    AddHost(first, "web2", "h2:9100", Now - 1, 0.60);
    Up(first, "h1:9100", 1);
    Up(first, "h2:9100", 1);
    FleetTable t;
    t.Take(first);

    FleetAnswer second = Answer();
    AddHost(second, "web1", "h1:9100", Now - 1, 0.31);
    second.vectors[QuerySeen].samples.push_back(
        S({{"host", "web2"}, {"job", "korvane"}, {"instance", "h2:9100"}}, Now - 20));
    Up(second, "h1:9100", 1);
    Up(second, "h2:9100", 0);
    t.Take(second);
    auto rows = FleetRows(t, 5);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].find("DOWN"), std::string::npos) << rows[0];
    EXPECT_NE(rows[1].find("DOWN"), std::string::npos) << rows[1];
    EXPECT_NE(rows[1].find("CPU: 60%"), std::string::npos) << rows[1]; // its last figures

    FleetTable fresh; // opened after web2 went
    fresh.Take(second);
    rows = FleetRows(fresh, 5);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[1].find("web2"), std::string::npos);
    EXPECT_NE(rows[1].find("DOWN"), std::string::npos) << rows[1];

    // Its korvane ended (the file went) while the scrape works: stale, not down.
    FleetAnswer third = Answer();
    AddHost(third, "web1", "h1:9100", Now - 1, 0.31);
    third.vectors[QuerySeen].samples.push_back(
        S({{"host", "web2"}, {"job", "korvane"}, {"instance", "h2:9100"}}, Now - 20));
    Up(third, "h1:9100", 1);
    Up(third, "h2:9100", 1);
    t.Take(third);
    rows = FleetRows(t, 5);
    EXPECT_NE(rows[1].find("STALE"), std::string::npos) << rows[1];
}

// A host label is outside input: control characters never reach the list raw, and a label
// that is no name of a drive is not taken for one.
TEST(FleetRows, HostileLabelsAreShownHarmless) {
    FleetAnswer a = Answer();
    AddHost(a, "evil\x1b]0;owned\x07\n", "h:1", Now, 0.1);
    a.vectors[QueryFigures].samples.push_back(S({{"__name__", "korvane_drive_free_bytes"},
                                                 {"host", "evil\x1b]0;owned\x07\n"},
                                                 {"job", "korvane"},
                                                 {"instance", "h:1"},
                                                 {"drive", "C:\\WINDOWS"}},
                                                1));
    FleetTable t;
    t.Take(a);
    auto rows = FleetRows(t, 5);
    ASSERT_EQ(rows.size(), 1u);
    for (char c : rows[0])
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20) << rows[0];
    EXPECT_NE(rows[0].find("C:10240.0m D:512k "), std::string::npos) << rows[0];
}

TEST(FleetRows, AgeTexts) {
    const struct {
        std::optional<double> seconds;
        const char* text;
    } cases[] = {{std::nullopt, "-"}, {-3, "0s"},        {0.4, "0s"},
                 {59.4, "59s"},       {61, "1m01s"},     {3599, "59m59s"},
                 {3600, "1h00m"},     {86399, "23h59m"}, {90000, "1d01h"}};
    for (const auto& c : cases)
        EXPECT_EQ(AgeText(c.seconds), c.text) << (c.seconds ? *c.seconds : -1);
}

} // namespace
