// SPDX-License-Identifier: MIT
// OS/2 packed file dates and times (FDATE/FTIME) and the 365-day count the programs compare.
#pragma once
#include <cstdint>
#include <ctime>

// FDATE: day bits 0-4, month bits 5-8, years since 1980 bits 9-15.
struct FDATE {
    uint16_t value = 0;
    unsigned Day() const { return value & 0x1F; }
    unsigned Month() const { return (value >> 5) & 0x0F; }
    unsigned YearOffset() const { return value >> 9; }
};
// FTIME: two-second units bits 0-4, minutes bits 5-10, hours bits 11-15.
struct FTIME {
    uint16_t value = 0;
    unsigned TwoSecs() const { return value & 0x1F; }
    unsigned Minutes() const { return (value >> 5) & 0x3F; }
    unsigned Hours() const { return value >> 11; }
};

// Local time of a Unix time, packed. Times before 1980 pack as 1980-01-01 00:00:00,
// times after 2107 as 2107-12-31 23:59:58: the packed form holds nothing outside.
void PackLocalTime(time_t t, FDATE& date, FTIME& time);

// Days before each month in a non-leap year, January first.
extern const uint16_t DaysBeforeMonth[12];

// 365 x (year - 1900) + days before the month + day, in 16-bit unsigned arithmetic.
// A month field of 0 counts 0 days before the month.
uint16_t DayNumberOf(FDATE date);
uint16_t DayNumberOf(int yearSince1900, int month1to12, int day);
// Today's day number from the local time.
uint16_t TodayDayNumber();
