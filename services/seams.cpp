// SPDX-License-Identifier: MIT
#include "services/seams.h"

#include <cstdarg>
#include <cstdio>

#include "platform/sysinfo.h"

namespace {

void StderrSink(GuiHandle, APIRET rc, const char* text) {
    if (rc != 0)
        std::fprintf(stderr, "korvane: error %u: %s\n", static_cast<unsigned>(rc),
                     Utf8ToLocale(text).c_str());
    else
        std::fprintf(stderr, "korvane: %s\n", Utf8ToLocale(text).c_str());
}

time_t SystemWallClock() {
    return time(nullptr);
}

uint64_t SystemBootClock() {
    uint64_t ms = 0;
    QuerySysInfo64(QSV_MS_COUNT, ms);
    return ms;
}

MessageSink g_messageSink = StderrSink;
AlarmSink g_alarmSink = nullptr;
WallClock g_wallClock = SystemWallClock;
BootClock g_bootClock = SystemBootClock;
NationalTimeSource g_nationalTime = QueryNationalTimeFormat;
unsigned g_nationalGeneration = 0;

} // namespace

void SetMessageSink(MessageSink sink) {
    g_messageSink = sink ? sink : StderrSink;
}

void MonitorShowErrorText(GuiHandle owner, APIRET rc, const ScreenText& text) {
    std::string cut = text.utf8;
    CutScreenText(cut, 511);
    g_messageSink(owner, rc, cut.c_str());
}

void SetAlarmSink(AlarmSink sink) {
    g_alarmSink = sink;
}

void SoundAlarm() {
    if (g_alarmSink)
        g_alarmSink();
}

void SetWallClock(WallClock clock) {
    g_wallClock = clock ? clock : SystemWallClock;
}
void SetBootClock(BootClock clock) {
    g_bootClock = clock ? clock : SystemBootClock;
}
time_t WallClockNow() {
    return g_wallClock();
}
uint64_t BootClockMs() {
    return g_bootClock();
}

void SetNationalTimeSource(NationalTimeSource source) {
    g_nationalTime = source ? source : QueryNationalTimeFormat;
    ++g_nationalGeneration;
}
NationalTimeFormat ReadNationalTimeFormat() {
    return g_nationalTime();
}
unsigned NationalTimeGeneration() {
    return g_nationalGeneration;
}

namespace {
BusySink g_busySink = nullptr;
} // namespace

void SetBusySink(BusySink sink) {
    g_busySink = sink;
}

void ShowBusy(bool busy) {
    if (g_busySink)
        g_busySink(busy);
}
