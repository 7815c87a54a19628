// Packed OS/2 dates and times from the local time, and the 365-day count.
#include "platform/datetime.h"

const uint16_t DaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

void PackLocalTime(time_t t, FDATE& date, FTIME& time) {
    struct tm tm {};
    int year, month, day, hour, minute, second;
    if (!localtime_r(&t, &tm)) {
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
