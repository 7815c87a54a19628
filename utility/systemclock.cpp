// SPDX-License-Identifier: MIT
#include "utility/systemclock.h"

#include <cerrno>

// Converts between the real-time clock and a DATETIME in local time. DosGetDateTime splits the
// current time into fields; DosSetDateTime checks the fields, lets mktime turn them into seconds
// and passes the result to the ClockSeam hook or clock_settime. Either way the outcome is an
// errno, which is mapped to an APIRET.
SystemClockSeam ClockSeam;

namespace {

bool Leap(unsigned year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; DosSetDateTime tests it first.
unsigned DaysInMonth(unsigned month, unsigned year) {
    static const unsigned Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && Leap(year) ? 29 : Days[month - 1];
}

} // namespace

APIRET DosGetDateTime(DATETIME& out) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    struct tm local {};
    if (!localtime_r(&now.tv_sec, &local))
        return ERROR_GEN_FAILURE;
    out.hours = uint8_t(local.tm_hour);
    out.minutes = uint8_t(local.tm_min);
    // A leap second (60) is reported as 59, the highest value DosSetDateTime accepts.
    out.seconds = uint8_t(local.tm_sec > 59 ? 59 : local.tm_sec);
    out.hundredths = uint8_t(now.tv_nsec / 10000000);
    out.day = uint8_t(local.tm_mday);
    out.month = uint8_t(local.tm_mon + 1);
    out.year = uint16_t(local.tm_year + 1900);
    // tm_gmtoff counts seconds east of UTC, hence the sign: 3600 becomes -60.
    out.timezone = int16_t(-local.tm_gmtoff / 60);
    out.weekday = uint8_t(local.tm_wday);
    return NO_ERROR;
}

APIRET DosSetDateTime(const DATETIME& in) {
    if (in.month < 1 || in.month > 12 || in.day < 1 || in.day > DaysInMonth(in.month, in.year) ||
        in.year < 1980 || in.year > 2079 || in.hours > 23 || in.minutes > 59 || in.seconds > 59 ||
        in.hundredths > 99)
        return ERROR_INVALID_PARAMETER;
    struct tm local {};
    local.tm_year = in.year - 1900;
    local.tm_mon = in.month - 1;
    local.tm_mday = in.day;
    local.tm_hour = in.hours;
    local.tm_min = in.minutes;
    local.tm_sec = in.seconds;
    // A negative value makes mktime work out whether daylight saving applies.
    local.tm_isdst = -1;
    time_t t = mktime(&local);
    if (t == time_t(-1))
        return ERROR_INVALID_PARAMETER;
    timespec when{t, long(in.hundredths) * 10000000L};
    int err = 0;
    if (ClockSeam.SetRealtime)
        err = ClockSeam.SetRealtime(when);
    else if (clock_settime(CLOCK_REALTIME, &when) != 0)
        err = errno;
    if (err == EPERM || err == EACCES)
        return ERROR_ACCESS_DENIED;
    return err ? ApiretFromErrno(err) : NO_ERROR;
}
