// SPDX-License-Identifier: MIT
// Packed OS/2 dates and times from the local time, and the 365-day count.
#include "platform/datetime.h"

#include <climits>

const uint16_t DaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

namespace {

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(era * 400 + yoe) + (m <= 2);
}

// A walk packs three times of every file; localtime_r takes the C library's one time-zone
// lock each time. The offset from UTC is kept per hour instead (per thread), for hours in
// which it does not change; the zone in force is part of the key.
struct HourOffset {
    long long hour = LLONG_MIN;
    long offset = 0;
    const char* zone0 = nullptr;
    const char* zone1 = nullptr;
    long zoneOffset = 0;
};
thread_local HourOffset t_hours[64];

bool LocalTm(time_t t, struct tm& tm) {
    const long long hour = t >= 0 ? t / 3600 : -((-static_cast<long long>(t) + 3599) / 3600);
    HourOffset& h = t_hours[static_cast<unsigned long long>(hour) & 63];
    if (h.hour != hour || h.zone0 != tzname[0] || h.zone1 != tzname[1] ||
        h.zoneOffset != timezone) {
        struct tm first {
        }, last{};
        const time_t start = static_cast<time_t>(hour * 3600);
        const time_t end = start + 3599;
        if (!localtime_r(&start, &first) || !localtime_r(&end, &last) ||
            first.tm_gmtoff != last.tm_gmtoff) // the offset changes within this hour
            return localtime_r(&t, &tm) != nullptr;
        h = HourOffset{hour, first.tm_gmtoff, tzname[0], tzname[1], timezone};
    }
    const long long local = static_cast<long long>(t) + h.offset;
    const long long days = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
    const long long secs = local - days * 86400;
    int y, m, d;
    CivilFromDays(days, y, m, d);
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = static_cast<int>(secs / 3600);
    tm.tm_min = static_cast<int>(secs / 60 % 60);
    tm.tm_sec = static_cast<int>(secs % 60);
    return true;
}

} // namespace

void PackLocalTime(time_t t, FDATE& date, FTIME& time) {
    struct tm tm {};
    int year, month, day, hour, minute, second;
    if (!LocalTm(t, tm)) {
        // Not representable: only a time far outside the packed range gets here.
        tm.tm_year = t < 0 ? 0 : 300;
    }
    year = tm.tm_year + 1900;
    if (year < 1980) {
        year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    } else if (year > 2107) {
        year = 2107, month = 12, day = 31, hour = 23, minute = 59, second = 58;
    } else {
        month = tm.tm_mon + 1, day = tm.tm_mday;
        hour = tm.tm_hour, minute = tm.tm_min;
        second = tm.tm_sec > 59 ? 59 : tm.tm_sec; // a leap second stays in its minute
    }
    date.value = static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
    time.value = static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

uint16_t DayNumberOf(int yearSince1900, int month1to12, int day) {
    // A month outside 1..12 (0 in an empty date, 13..15 in a damaged one) counts no days.
    uint16_t before = (month1to12 >= 1 && month1to12 <= 12) ? DaysBeforeMonth[month1to12 - 1] : 0;
    return static_cast<uint16_t>(365u * static_cast<unsigned>(yearSince1900) + before +
                                 static_cast<unsigned>(day));
}

uint16_t DayNumberOf(FDATE date) {
    return DayNumberOf(static_cast<int>(date.YearOffset()) + 80, static_cast<int>(date.Month()),
                       static_cast<int>(date.Day()));
}

uint16_t TodayDayNumber() {
    time_t now = ::time(nullptr);
    struct tm tm {};
    localtime_r(&now, &tm);
    return DayNumberOf(tm.tm_year, tm.tm_mon + 1, tm.tm_mday);
}
