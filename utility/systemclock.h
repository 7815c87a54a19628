// SPDX-License-Identifier: MIT
// DosGetDateTime and DosSetDateTime: the system clock as an OS/2 DATETIME in local time.
// Setting the clock needs a privilege (CAP_SYS_TIME) that the user may lack; the refusal comes
// back as ERROR_ACCESS_DENIED. The call that sets the clock goes through a seam so that tests
// never touch the machine's time.
#pragma once
#include <cstdint>
#include <ctime>

#include "platform/errors.h"

struct DATETIME {
    uint8_t hours = 0;
    uint8_t minutes = 0;
    uint8_t seconds = 0;
    uint8_t hundredths = 0;
    uint8_t day = 1;
    uint8_t month = 1;
    uint16_t year = 1980;
    int16_t timezone = 0; // minutes west of UTC
    uint8_t weekday = 0;  // 0 = Sunday
};

APIRET DosGetDateTime(DATETIME& out);
// ERROR_INVALID_PARAMETER for a date or time the calendar does not have (31 April, hour 24),
// ERROR_ACCESS_DENIED when the system refuses for lack of rights.
APIRET DosSetDateTime(const DATETIME& in);

// Sets the real-time clock; returns 0 or an errno. nullptr: clock_settime(CLOCK_REALTIME).
struct SystemClockSeam {
    int (*SetRealtime)(const timespec& when) = nullptr;
};
extern SystemClockSeam ClockSeam;
