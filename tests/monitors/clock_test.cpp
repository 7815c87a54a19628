// SPDX-License-Identifier: MIT
// Current Time, System Up-Time and the day number, at fixed times.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "core/appstate.h"
#include "fixture.h"
#include "monitors/clock.h"
#include "services/seams.h"

namespace {

// Drives the clock and up-time monitors from fixed time sources and checks the texts, day number
// and alarms that result. The fixture installs small functions that return these globals, so a
// test sets a global, calls the update function itself and reads the outcome from monitors or
// AppState. The hooks are taken out again after each test.
time_t g_now = 0;
uint64_t g_bootMs = 0;
NationalTimeFormat g_national;
int g_alarms = 0;

time_t FixedNow() {
    return g_now;
}
uint64_t FixedBoot() {
    return g_bootMs;
}
NationalTimeFormat FixedNational() {
    return g_national;
}
void CountAlarm() {
    ++g_alarms;
}

// Takes the month as 1 to 12 and the full year, where tm counts from 0 and from 1900: December
// 2021 becomes 11 and 121. timegm reads the fields as UTC whatever TZ says.
time_t Utc(int year, int month, int day, int hour = 0, int minute = 0) {
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return timegm(&t);
}

class ClockMonitors : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC0", 1);
        tzset();
        FreshState();
        g_alarms = 0;
        SetWallClock(FixedNow);
        SetBootClock(FixedBoot);
        Seam.Alarm = CountAlarm;
        Format(0, ':');
    }
    void TearDown() override {
        SetWallClock(nullptr);
        SetBootClock(nullptr);
        Seam.Alarm = nullptr;
        SetNationalTimeSource(nullptr);
    }
    static void Format(int32_t iTime, char separator) {
        g_national.iTime = iTime;
        g_national.sTime[0] = separator;
        SetNationalTimeSource(FixedNational);
    }
};

TEST_F(ClockMonitors, TimeTextInTheNationalFormat) {
    AppState.Settings.MonitorOn[MonCurrentTime] = 1;
    struct Case {
        int32_t iTime;
        char separator;
        int hour, minute;
        const char* text;
    } cases[] = {
        {0, ':', 14, 7, "Tue Dec 21  2:07p"},   {0, ':', 0, 5, "Tue Dec 21  0:05a"},
        {0, ':', 12, 30, "Tue Dec 21  12:30p"}, {0, ':', 11, 59, "Tue Dec 21  11:59a"},
        {1, ':', 14, 7, "Tue Dec 21  14:07"},   {1, '.', 9, 3, "Tue Dec 21  9.03"},
    };
    for (const Case& c : cases) {
        Format(c.iTime, c.separator);
        g_now = Utc(2021, 12, 21, c.hour, c.minute);
        RunMonitor(monitors::Time);
        EXPECT_STREQ(monitors::Time.reading.text, c.text);
    }
}

TEST_F(ClockMonitors, DayNumberKeptEvenWhileOff) {
    struct Case {
        int year, month, day;
    } cases[] = {{2023, 2, 28}, {2024, 2, 28}, {2000, 2, 28}, {1999, 2, 28}};
    for (const Case& c : cases) {
        g_now = Utc(c.year, c.month, c.day, 23, 59);
        RunMonitor(monitors::Time);
        const uint16_t february = AppState.DayNumber;
        g_now = Utc(c.year, 3, 1, 0, 1);
        RunMonitor(monitors::Time);
        EXPECT_EQ(AppState.DayNumber, february + 1) << c.year; // leap days are ignored
        EXPECT_EQ(AppState.DayNumber, 365 * (c.year - 1900) + 59 + 1);
    }
    ASSERT_NE(AppState.LocalTime, nullptr);
    EXPECT_EQ(AppState.LocalTime->tm_mon, 2);
    EXPECT_STREQ(monitors::Time.reading.text, ""); // Current Time is off
}

TEST_F(ClockMonitors, QuarterHourAlarm) {
    AppState.Settings.MonitorOn[MonCurrentTime] = 1;
    AppState.Settings.QuarterHourAlarm = 1;
    for (int minute : {0, 7, 15, 30, 44, 45}) {
        g_now = Utc(2021, 12, 21, 10, minute);
        RunMonitor(monitors::Time);
    }
    EXPECT_EQ(g_alarms, 4);
    AppState.Settings.QuarterHourAlarm = 0;
    g_now = Utc(2021, 12, 21, 10, 30);
    RunMonitor(monitors::Time);
    EXPECT_EQ(g_alarms, 4);
}

TEST_F(ClockMonitors, UpTime) {
    AppState.Settings.MonitorOn[MonUpTime] = 1;
    const uint64_t minute = 60000, hour = 60 * minute, day = 24 * hour;
    struct Case {
        char separator;
        uint64_t ms;
        const char* text;
    } cases[] = {
        {':', 0, "0:00"},
        {':', 4 * hour + 7 * minute + 59999, "4:07"},
        {':', 3 * day + 4 * hour + 7 * minute, "3 4:07"},
        {'.', 23 * hour + 59 * minute, "23.59"},
        // past the 49.7 days of a 32-bit millisecond count: still counting
        {':', 50 * day + minute, "50 0:01"},
        {':', 400 * day + 13 * hour, "400 13:00"},
    };
    for (const Case& c : cases) {
        Format(1, c.separator);
        g_bootMs = c.ms;
        RunMonitor(monitors::UpTime);
        EXPECT_STREQ(monitors::UpTime.reading.text, c.text);
    }
}

} // namespace
