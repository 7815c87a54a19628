// SPDX-License-Identifier: MIT
// The national time format of the user profile's "PM_National" application, answered from
// the locale's LC_TIME (LC_ALL, LC_TIME, LANG as the C library takes them).
#pragma once
#include <cstdint>
#include <string>

// "iTime": 0 = 12-hour clock, 1 = 24-hour clock; "sTime": the separator between hours and
// minutes (":" when the format has none).
struct NationalTimeFormat {
    int32_t iTime = 1;
    char sTime[2] = {':', 0};
};

// From the current environment's LC_TIME.
NationalTimeFormat QueryNationalTimeFormat();
// From a strftime time format such as nl_langinfo(T_FMT) gives ("%H:%M:%S", "%I.%M.%S %p",
// "%r", "%T"); the hour directive decides the clock, the character after it the separator.
NationalTimeFormat ParseTimeFormat(const char* timeFormat);

// PM_National keys as strings: "iTime" ("0" or "1"), "sTime". False for other keys.
bool QueryPmNational(const std::string& key, std::string& value);
