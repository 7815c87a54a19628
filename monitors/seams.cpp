#include "monitors/seams.h"

#include <cstdarg>
#include <cstdio>

namespace {

void StderrSink(GuiHandle, APIRET rc, const char* text) {
    if (rc != 0)
        std::fprintf(stderr, "korvane: error %u: %s\n", static_cast<unsigned>(rc), text);
    else
        std::fprintf(stderr, "korvane: %s\n", text);
}

time_t SystemWallClock() {
    return time(nullptr);
}

uint64_t SystemBootClock() {
    // CLOCK_BOOTTIME counts the time spent suspended too, as the system's up-time does.
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

MessageSink g_messageSink = StderrSink;
AlarmSink g_alarmSink = nullptr;
WallClock g_wallClock = SystemWallClock;
BootClock g_bootClock = SystemBootClock;

} // namespace

void SetMessageSink(MessageSink sink) {
    g_messageSink = sink ? sink : StderrSink;
}

void MonitorShowError(GuiHandle owner, APIRET rc, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_messageSink(owner, rc, text);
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
