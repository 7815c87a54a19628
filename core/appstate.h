// SPDX-License-Identifier: MIT
// The one process-wide state record of KORVANE: the stored settings block, paths, handles and
// counters; the monitors' texts are in their rows (monitors/monitor.h). Every part of the
// program reads and writes it by name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/devices.h"
#include "platform/fileio.h"

// ---- The monitors' switches ----------------------------------------------------------------

// The places of the monitors' switches in the stored SettingsRecord::MonitorOn: part of the
// file format, so never renumbered. Each monitor's row (monitors/monitor.h) names its own.
enum MonitorId : int {
    MonCurrentTime = 0,
    MonUpTime = 1,
    MonKeyboard = 2,
    MonSpool = 3,
    MonProcess = 4,
    MonQueue1 = 5,
    MonQueue2 = 6,
    MonDrivesOnline = 7,
    MonDrive1 = 8,
    MonDrive2 = 9,
    MonDrive3 = 10,
    MonSwap = 11,
    MonFreeRam = 12,
    MonBattery = 13,
    MonCpu = 14,
};
constexpr int MonitorCount = 15;

// ---- The stored settings block --------------------------------------------------------------

// The window position as the window system reports it: nine 32-bit fields.
struct SwpRecord {
    uint32_t fl;
    int32_t cy;
    int32_t cx;
    int32_t y;
    int32_t x;
    uint32_t hwndInsertBehind;
    uint32_t hwnd;
    uint32_t ulReserved1;
    uint32_t ulReserved2;
};
static_assert(sizeof(SwpRecord) == 36);

constexpr size_t SettingsPathSize = 181;
constexpr size_t SettingsFontSize = 40;

// Stored whole in the profile: the byte image is the file format, so the layout is packed and
// fixed. Integer fields are 32-bit signed; most fields after MonitorDrives sit at odd offsets,
// so take no pointer or reference to them (copy in and out).
#pragma pack(push, 1)
struct SettingsRecord {
    int32_t MonitorOn[MonitorCount];
    int32_t StartPStat;
    int32_t StartLogging;
    int32_t SpoolRefresh;
    int32_t RamRefresh;
    int32_t QueueRefresh;
    int32_t SwapRefresh;
    int32_t ProcessRefresh;
    int32_t DrivesRefresh;
    int32_t PStatRefresh;
    int32_t TheseusRam;
    int32_t TheseusSwap;
    int32_t CpuGraph;
    int32_t RamGraph;
    int32_t QuarterHourAlarm;
    int32_t DisplayFloppies;
    int32_t AutoSave;
    int32_t PropagateColors;
    int32_t HidePaths;
    int32_t BatteryZero;
    SwpRecord StatusPos;
    SwpRecord PStatPos;
    char StatusFont[SettingsFontSize];
    char ListFont[SettingsFontSize];
    int32_t StatusFg;
    int32_t StatusBg;
    char MonitorDrives[3]; // three letters, no terminator
    int32_t LogFrequency;
    int32_t LogDuration;
    char LogPath[SettingsPathSize];
    char BackupLogPath[SettingsPathSize];
    int32_t BackupLog;
    int32_t NotifyWhenDone;
    int32_t LogFg;
    int32_t LogBg;
    char ViewerPath[SettingsPathSize];
    char EditorPath[SettingsPathSize];
    int32_t IdleTimeFinds;
    int32_t FindFilters;
    int32_t FindView;
    char Queue1Name[SettingsPathSize];
    char Queue2Name[SettingsPathSize];
    int32_t TotalAllQueues;
    char SpoolComputer[SettingsPathSize];
    unsigned char Reserved[80]; // always zero (earlier versions kept three windows' places here)
};
#pragma pack(pop)

// ---- Text slots -----------------------------------------------------------------------------

// A monitor's text holds at most 35 characters and the terminator.
constexpr size_t SlotSize = 36;
using TextSlot = char[SlotSize];

// printf into a fixed buffer, cut at its size and always terminated; returns the length kept.
size_t FormatText(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The same, appending behind the text already in the buffer.
size_t AppendText(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Copies a terminated text, cut to the buffer.
size_t CopyText(char* buffer, size_t size, const char* text);

// A string setting up to its terminator, or the whole array when a stored record has none.
template <size_t N> std::string SettingText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// ---- Run-time fields ------------------------------------------------------------------------

struct ProgramEntry; // one entry of the program list, defined with the program list

// A window, anchor block or other GUI handle, as the GUI layer hands it out; 0 = none.
using GuiHandle = uintptr_t;

// A colour inside the settings block (it may sit at an odd address): the colour dialog's
// parameters name the colour by its place, read and written with LoadRgb and StoreRgb.
struct RgbRef {
    void* at = nullptr;
};
int32_t LoadRgb(RgbRef ref);
void StoreRgb(RgbRef ref, int32_t rgb);

// The fields that start at zero (or the few stated values) and can be copied whole.
// The status line's cells: its text is padded with blanks to this many characters.
constexpr size_t LineCells = 256;

// Where the bar graphs' full cells stand in the status line, [first, end) each, in line order,
// as the composition placed them: the painter fills these as solid runs, so that a block
// character elsewhere in the line (a byte of a stored setting) is drawn as a character.
struct LineBars {
    static constexpr int Max = 4; // the CPU graph and the RAM bar, with room
    struct Run {
        uint16_t first = 0, end = 0;
        bool operator==(const Run&) const = default;
    } run[Max]{};
    int count = 0;
    void Add(size_t first, size_t end) {
        if (first < end && count < Max)
            run[count++] = {uint16_t(first), uint16_t(end)};
    }
    bool Holds(size_t cell) const {
        for (int k = 0; k < count; ++k)
            if (cell >= run[k].first && cell < run[k].end)
                return true;
        return false;
    }
    bool operator==(const LineBars&) const = default;
};

struct AppStateFields {
    SettingsRecord Settings{};

    char StatusLine[LineCells + 1]{};
    LineBars StatusBars{}; // the bars of StatusLine
    char LogLine[260]{};

    char StartDir[184]{};
    char TmpDir[184]{};
    char SwapFilePath[181]{};
    uint64_t SwapMinFree = 0; // bytes
    uint64_t OwnPid = 0;
    int32_t ScreenCx = 0;
    int32_t ScreenCy = 0;

    GuiHandle HwndFrame = 0;
    GuiHandle HwndStatus = 0;
    // The open process status, Find and Fleet windows, set and cleared by the windows
    // themselves on the GUI thread (their workers never touch them); 0 while closed.
    GuiHandle HwndPStat = 0;
    GuiHandle HwndFind = 0;
    GuiHandle HwndFleet = 0;
    GuiHandle HelpInstance = 0;
    GuiHandle StatusPointer = 0;
    GuiHandle PopupMenu = 0;
    GuiHandle ProfileHandle = 0;

    HDEVICE KeyboardHandle = 0; // KBD$; 0 when it could not be opened
    HDEVICE ApmHandle = 0;      // APM$; 0 when absent or no longer answering
    HFILE LogHandle = 0;        // the open status log; 0 while not logging

    ProgramEntry* ProgramList = nullptr;
    uint16_t ProgramCount = 0;
    ProgramEntry* SpareEntries = nullptr;

    int32_t TheseusAvailable = 0;
    int32_t Suspended = 0;
    int32_t ControlsHidden = 0;

    int32_t LogCountdown = 0;
    int32_t LogRemaining = 0;
    int32_t LastWeekday = -1;

    const struct tm* LocalTime = nullptr; // last read by the clock monitor; null until then
    uint16_t DayNumber = 0;

    int32_t AllowHideSelf = 0;
    char InfoDrive = 0;

    // Where the list windows without a place in the settings record were last, read once
    // from korvane.ini and written back there as each closes (listwin/listplace.h).
    struct WindowPlace {
        int32_t x = 0, y = 0, cx = 0, cy = 0;
    } ListPlaces[3];
    bool ListPlacesRead = false;

    RgbRef ColorDlgFg;
    RgbRef ColorDlgBg;
    RgbRef ColorDlgTarget;
    const char* ColorDlgTitle = nullptr;
    int32_t ColorDlgPresParam = 0;
};

// What cannot be copied whole.
struct AppStateRecord : AppStateFields {
    std::mutex HmtxPrograms; // guards the program list
    std::mutex HmtxStart;    // serialises program starts
};

extern AppStateRecord AppState;

// The separator between the texts of the status line (a vertical bar in code page 437).
extern const char Separator[2];

// Puts every field back to its process-start value (the mutexes are left as they are).
void ResetAppState();

inline bool MonitorIsOn(MonitorId id) {
    return AppState.Settings.MonitorOn[id] != 0;
}
