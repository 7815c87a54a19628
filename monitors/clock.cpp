// SPDX-License-Identifier: MIT
#include "monitors/clock.h"

#include <ctime>

#include "core/appstate.h"
#include "platform/datetime.h"
#include "services/seams.h"

namespace {

// Formats the local time and the time since the system started into two monitor fields. The clock
// update refreshes AppState.LocalTime and DayNumber before it looks at its own switch, so both
// stay current while the field is off. Both updates take the time separator from a cached national
// format, which is read again once its generation number has changed.
const char* const WeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const MonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// AppState.LocalTime points at this object, so it must outlive the update; each update overwrites
// it in place.
struct tm g_localTime;

// Each routine reads the national format once (and again after the source changed).
struct NationalCache {
    bool read = false;
    unsigned generation = 0;
    NationalTimeFormat format;
    const NationalTimeFormat& Get() {
        if (!read || generation != NationalTimeGeneration()) {
            format = ReadNationalTimeFormat();
            generation = NationalTimeGeneration();
            read = true;
        }
        return format;
    }
};
// One cache for each routine, so either notices a changed format by itself, whether or not the
// other has run.
NationalCache g_clockNational;
NationalCache g_uptimeNational;

// Reads the local time into LocalTime and DayNumber (always), then, when Current Time is on,
// answers the time in the national format and sounds the quarter-hour alarm when due.
void ReadClock(const MonitorContext& context, Reading& out) {
    const time_t now = WallClockNow();
    localtime_r(&now, &g_localTime);
    AppState.LocalTime = &g_localTime;
    AppState.DayNumber =
        DayNumberOf(g_localTime.tm_year, g_localTime.tm_mon + 1, g_localTime.tm_mday);
    if (!context.on[0])
        return;

    const NationalTimeFormat& national = g_clockNational.Get();
    const tm& t = g_localTime;
    char* text = out.text;
    FormatText(text, SlotSize, "%s %s %u  ", WeekdayNames[t.tm_wday % 7], MonthNames[t.tm_mon % 12],
               static_cast<unsigned>(t.tm_mday));
    const auto hour = static_cast<unsigned>(t.tm_hour);
    const auto minute = static_cast<unsigned>(t.tm_min);
    if (national.iTime != 0)
        AppendText(text, SlotSize, "%u%s%02u", hour, national.sTime, minute);
    else
        AppendText(text, SlotSize, "%u%s%02u%c", hour > 12 ? hour - 12 : hour, national.sTime,
                   minute, hour < 12 ? 'a' : 'p');

    if (AppState.Settings.QuarterHourAlarm && minute % 15 == 0)
        SoundAlarm();
}

// Time since the system started, from the 64-bit millisecond count.
void ReadUptime(const MonitorContext& context, Reading& out) {
    if (!context.on[0])
        return;
    const NationalTimeFormat& national = g_uptimeNational.Get();
    // 64-bit: the 32-bit millisecond count would start again from 0 after 49.7 days.
    const uint64_t seconds = BootClockMs() / 1000u;
    const auto days = static_cast<unsigned long long>(seconds / 86400u);
    const auto hours = static_cast<unsigned>(seconds % 86400u / 3600u);
    const auto minutes = static_cast<unsigned>(seconds % 3600u / 60u);
    if (days > 0)
        FormatText(out.text, SlotSize, "%llu %u%s%02u", days, hours, national.sTime, minutes);
    else
        FormatText(out.text, SlotSize, "%u%s%02u", hours, national.sTime, minutes);
}

} // namespace

Monitor monitors::Time{
    .key = "time",
    .switches = {{MonCurrentTime, "Current Time", true}},
    .logWidth = 18,
    .refresh = MonitorRefresh::Minute,
    .read = ReadClock,
};

Monitor monitors::UpTime{
    .key = "uptime",
    .switches = {{MonUpTime, "System Up-Time", true}},
    .logWidth = 10,
    // Read at every tick: the up-time's minutes turn when the machine's time since boot
    // passes a minute, not with the wall clock's (that lagged by up to 59 s).
    .refresh = MonitorRefresh::Second,
    .read = ReadUptime,
};
