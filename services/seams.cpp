// SPDX-License-Identifier: MIT
#include "services/seams.h"

#include <cstdarg>
#include <cstdio>

#include "platform/sysinfo.h"

namespace {

void StderrSink(HWND, uint32_t rc, const char* text) {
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

WallClock g_wallClock = SystemWallClock;
BootClock g_bootClock = SystemBootClock;
NationalTimeSource g_nationalTime = QueryNationalTimeFormat;
unsigned g_nationalGeneration = 0;

} // namespace

void MonitorShowErrorText(GuiHandle owner, APIRET rc, const ScreenText& text) {
    std::string cut = text.utf8;
    CutScreenText(cut, 511);
    (Seam.ErrorBox ? Seam.ErrorBox : StderrSink)(owner, rc, cut.c_str());
}

void SoundAlarm() {
    if (Seam.Alarm)
        Seam.Alarm();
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

void ShowBusy(bool busy) {
    if (Seam.Busy)
        Seam.Busy(busy);
}
