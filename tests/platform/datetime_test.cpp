// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "core_support.h"
#include "platform/datetime.h"

namespace {

struct PackCase {
    const char* tz;
    time_t t;
    unsigned year, month, day, hour, minute, second; // as packed (seconds even)
};

const PackCase kPackCases[] = {
    {"UTC", 315532800, 1980, 1, 1, 0, 0, 0},     // first packable second
    {"UTC", 951831931, 2000, 2, 29, 13, 45, 30}, // leap day, odd second halves
    {"UTC", 0, 1980, 1, 1, 0, 0, 0},             // before 1980: clamped
    {"UTC", -86400 * 365, 1980, 1, 1, 0, 0, 0},
    {"UTC", 4354819199, 2107, 12, 31, 23, 59, 58},       // last second of 2107
    {"UTC", 4354819200, 2107, 12, 31, 23, 59, 58},       // 2108: clamped
    {"EST5", 315532800 + 5 * 3600, 1980, 1, 1, 0, 0, 0}, // local time, not UTC
    {"EST5", 315532800 + 4 * 3600, 1980, 1, 1, 0, 0, 0}, // 1979 locally: clamped
    {"EST5", 951831931, 2000, 2, 29, 8, 45, 30},
};

TEST(DateTime, PacksLocalTime) {
    for (const PackCase& c : kPackCases) {
        SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.t));
        TzScope tz(c.tz);
        FDATE d;
        FTIME t;
        PackLocalTime(c.t, d, t);
        EXPECT_EQ(d.YearOffset() + 1980, c.year);
        EXPECT_EQ(d.Month(), c.month);
        EXPECT_EQ(d.Day(), c.day);
        EXPECT_EQ(t.Hours(), c.hour);
        EXPECT_EQ(t.Minutes(), c.minute);
        EXPECT_EQ(t.TwoSecs() * 2, c.second);
    }
}

FDATE Date(unsigned year, unsigned month, unsigned day) {
    FDATE d;
    d.value = static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
    return d;
}

TEST(DateTime, DayNumbers) {
    const uint16_t expected[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(DaysBeforeMonth[i], expected[i]);

    struct Case {
        FDATE date;
        uint16_t number;
    } cases[] = {
        {Date(1980, 1, 1), 365 * 80 + 1},
        {Date(2024, 3, 5), 124 * 365 + 59 + 5},
        {Date(2024, 12, 31), 124 * 365 + 334 + 31},
        {Date(2000, 0, 10), 100 * 365 + 10},                   // month 0 counts no days
        {Date(2000, 15, 10), 100 * 365 + 10},                  // nor does a month beyond December
        {Date(2107, 12, 31), (207 * 365 + 334 + 31) & 0xFFFF}, // 16-bit arithmetic
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.value);
        EXPECT_EQ(DayNumberOf(c.date), c.number);
        EXPECT_EQ(DayNumberOf(static_cast<int>(c.date.YearOffset()) + 80,
                              static_cast<int>(c.date.Month()), static_cast<int>(c.date.Day())),
                  c.number);
    }
    // Leap days are not counted: 1 March follows 28 February in every year.
    EXPECT_EQ(DayNumberOf(Date(2024, 3, 1)) - DayNumberOf(Date(2024, 2, 28)), 1);
}

TEST(DateTime, TodayIsTheDayOfTheLocalClock) {
    TzScope tz("UTC");
    FDATE d;
    FTIME t;
    PackLocalTime(time(nullptr), d, t);
    EXPECT_EQ(TodayDayNumber(), DayNumberOf(d));
}

} // namespace

namespace {

// The packed local time against the C library's own localtime_r, minute by minute-ish over
// days with changes of offset (and half-hour zones), and across a change of zone.
TEST(DateTime, PackingAgreesWithTheCLibraryAcrossOffsetChanges) {
    struct Zone {
        const char* tz;
        time_t from; // a few days around this
    } zones[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1711846800}, // 2024-03-31 01:00 UTC
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1729990800}, // 2024-10-27 01:00 UTC
        {"IST-5:30", 1700000000},
        {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", 1712419200}, // half an hour of summer time
        {"UTC", 1700000000},
    };
    for (const Zone& z : zones) {
        SCOPED_TRACE(z.tz);
        TzScope tz(z.tz);
        for (time_t t = z.from - 2 * 86400; t < z.from + 2 * 86400; t += 397) {
            struct tm tm {};
            ASSERT_NE(localtime_r(&t, &tm), nullptr);
            FDATE d;
            FTIME ft;
            PackLocalTime(t, d, ft);
            ASSERT_EQ(d.YearOffset() + 1980, static_cast<unsigned>(tm.tm_year + 1900)) << t;
            ASSERT_EQ(d.Month(), static_cast<unsigned>(tm.tm_mon + 1)) << t;
            ASSERT_EQ(d.Day(), static_cast<unsigned>(tm.tm_mday)) << t;
            ASSERT_EQ(ft.Hours(), static_cast<unsigned>(tm.tm_hour)) << t;
            ASSERT_EQ(ft.Minutes(), static_cast<unsigned>(tm.tm_min)) << t;
            ASSERT_EQ(ft.TwoSecs(), static_cast<unsigned>(tm.tm_sec / 2)) << t;
        }
    }
}

} // namespace
