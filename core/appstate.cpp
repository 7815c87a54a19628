// SPDX-License-Identifier: MIT
#include "core/appstate.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// The stored layout is the profile's file format: every field at its fixed offset.
static_assert(sizeof(SettingsRecord) == 1686);
// Packed layout lets each offset follow from the sizes before it: fifteen 32-bit switches fill
// 0x000 to 0x03B, so StartPStat lands at 0x03C. Adding a switch or resizing a field shifts
// everything behind it and stops the build here, before a profile can be misread.
static_assert(offsetof(SettingsRecord, MonitorOn) == 0x000);
static_assert(offsetof(SettingsRecord, StartPStat) == 0x03C);
static_assert(offsetof(SettingsRecord, StartLogging) == 0x040);
static_assert(offsetof(SettingsRecord, SpoolRefresh) == 0x044);
static_assert(offsetof(SettingsRecord, RamRefresh) == 0x048);
static_assert(offsetof(SettingsRecord, QueueRefresh) == 0x04C);
static_assert(offsetof(SettingsRecord, SwapRefresh) == 0x050);
static_assert(offsetof(SettingsRecord, ProcessRefresh) == 0x054);
static_assert(offsetof(SettingsRecord, DrivesRefresh) == 0x058);
static_assert(offsetof(SettingsRecord, PStatRefresh) == 0x05C);
static_assert(offsetof(SettingsRecord, TheseusRam) == 0x060);
static_assert(offsetof(SettingsRecord, TheseusSwap) == 0x064);
static_assert(offsetof(SettingsRecord, CpuGraph) == 0x068);
static_assert(offsetof(SettingsRecord, RamGraph) == 0x06C);
static_assert(offsetof(SettingsRecord, QuarterHourAlarm) == 0x070);
static_assert(offsetof(SettingsRecord, DisplayFloppies) == 0x074);
static_assert(offsetof(SettingsRecord, AutoSave) == 0x078);
static_assert(offsetof(SettingsRecord, PropagateColors) == 0x07C);
static_assert(offsetof(SettingsRecord, HidePaths) == 0x080);
static_assert(offsetof(SettingsRecord, BatteryZero) == 0x084);
static_assert(offsetof(SettingsRecord, StatusPos) == 0x088);
static_assert(offsetof(SettingsRecord, PStatPos) == 0x0AC);
static_assert(offsetof(SettingsRecord, StatusFont) == 0x0D0);
static_assert(offsetof(SettingsRecord, ListFont) == 0x0F8);
static_assert(offsetof(SettingsRecord, StatusFg) == 0x120);
static_assert(offsetof(SettingsRecord, StatusBg) == 0x124);
static_assert(offsetof(SettingsRecord, MonitorDrives) == 0x128);
// MonitorDrives takes three bytes, so 0x128 + 3 = 0x12B and the fields from here on lose their
// 4-byte alignment.
static_assert(offsetof(SettingsRecord, LogFrequency) == 0x12B);
static_assert(offsetof(SettingsRecord, LogDuration) == 0x12F);
static_assert(offsetof(SettingsRecord, LogPath) == 0x133);
static_assert(offsetof(SettingsRecord, BackupLogPath) == 0x1E8);
static_assert(offsetof(SettingsRecord, BackupLog) == 0x29D);
static_assert(offsetof(SettingsRecord, NotifyWhenDone) == 0x2A1);
static_assert(offsetof(SettingsRecord, LogFg) == 0x2A5);
static_assert(offsetof(SettingsRecord, LogBg) == 0x2A9);
static_assert(offsetof(SettingsRecord, ViewerPath) == 0x2AD);
static_assert(offsetof(SettingsRecord, EditorPath) == 0x362);
static_assert(offsetof(SettingsRecord, IdleTimeFinds) == 0x417);
static_assert(offsetof(SettingsRecord, FindFilters) == 0x41B);
static_assert(offsetof(SettingsRecord, FindView) == 0x41F);
static_assert(offsetof(SettingsRecord, Queue1Name) == 0x423);
static_assert(offsetof(SettingsRecord, Queue2Name) == 0x4D8);
static_assert(offsetof(SettingsRecord, TotalAllQueues) == 0x58D);
static_assert(offsetof(SettingsRecord, SpoolComputer) == 0x591);
// The tail closes the record: 0x646 is 1606, and 1606 + 80 gives the 1686 bytes of the whole. A
// new field has to be carved out of Reserved to keep that sum.
static_assert(offsetof(SettingsRecord, Reserved) == 0x646);
static_assert(sizeof(SettingsRecord::Reserved) == 80);

const char Separator[2] = {'\xB3', 0};

AppStateRecord AppState;

void ResetAppState() {
    static_cast<AppStateFields&>(AppState) = AppStateFields{};
}

// Shared by FormatText and AppendText. Returns the length of the text now in the buffer, not the
// length wanted: with size 8, start 5 and four characters to write, two fit, vsnprintf reports 4,
// and the result is 7.
static size_t FormatAt(char* buffer, size_t size, size_t start, const char* format, va_list args) {
    if (size == 0)
        return 0;
    // Keeps size - start at 1 or more; a start beyond size would wrap the unsigned subtraction
    // into a huge room.
    if (start >= size)
        start = size - 1;
    int n = std::vsnprintf(buffer + start, size - start, format, args);
    // A failed conversion may leave partial output, so the text is ended again at start and what
    // stood before it survives.
    if (n < 0) {
        buffer[start] = 0;
        return start;
    }
    size_t end = start + static_cast<size_t>(n);
    return end < size ? end : size - 1;
}

size_t FormatText(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    size_t n = FormatAt(buffer, size, 0, format, args);
    va_end(args);
    return n;
}

size_t AppendText(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The scan stops at size - 1, so a buffer without a terminator counts as full and gets one in
    // its last byte. The arguments must not point into the buffer, since vsnprintf does not allow
    // overlap.
    size_t n = FormatAt(buffer, size, size ? strnlen(buffer, size - 1) : 0, format, args);
    va_end(args);
    return n;
}

size_t CopyText(char* buffer, size_t size, const char* text) {
    if (size == 0)
        return 0;
    // Reads at most size - 1 bytes of text, and memmove lets the source overlap the buffer. The
    // cut is by bytes.
    size_t n = strnlen(text, size - 1);
    std::memmove(buffer, text, n);
    buffer[n] = 0;
    return n;
}

// Goes through memcpy because the colour may be unaligned. An empty reference reads as 0, which is
// black.
int32_t LoadRgb(RgbRef ref) {
    int32_t rgb = 0;
    if (ref.at)
        std::memcpy(&rgb, ref.at, sizeof rgb);
    return rgb;
}

// An empty reference drops the colour silently.
void StoreRgb(RgbRef ref, int32_t rgb) {
    if (ref.at)
        std::memcpy(ref.at, &rgb, sizeof rgb);
}
