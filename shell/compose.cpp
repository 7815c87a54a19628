// SPDX-License-Identifier: MIT
#include "shell/compose.h"

#include <cstring>

#include "core/appstate.h"
#include "core/messages.h"
#include "core/seam.h"
#include "monitors/battery.h"
#include "monitors/clock.h"
#include "monitors/cpu.h"
#include "monitors/drivemon.h"
#include "monitors/keyboard.h"
#include "monitors/memory.h"
#include "monitors/processes.h"
#include "monitors/queues.h"
#include "monitors/spool.h"
#include "shell/metrics.h"
#include "shell/resource.h"
#include "shell/statuslog.h"

const int LogColumnWidths[StatusRowCount] = {18, 10, 3, 16, 10, 15, 12, 26, 10, 10, 28, 28};

namespace {

void FillDrivesOnline() {
    ListDrives(AppState.DrivesOnlineText, sizeof AppState.DrivesOnlineText,
               AppState.Settings.DisplayFloppies != 0);
}

struct Row {
    bool (*on)();
    char* slot;
    void (*fill)();
    void (*refreshedBy)() = nullptr; // the tick's routine for the slot, when not fill
};

bool On(MonitorId id) {
    return MonitorIsOn(id);
}

// The rows in line order: the Battery Status text stands before the Free RAM text.
const Row Rows[StatusRowCount] = {
    {[] { return On(MonCurrentTime); }, AppState.TimeText, UpdateClockMonitor},
    {[] { return On(MonUpTime); }, AppState.UpTimeText, UpdateUptimeMonitor},
    {[] { return On(MonKeyboard); }, AppState.KeyboardText, UpdateKeyboardMonitor},
    {[] { return On(MonSpool); }, AppState.SpoolText, UpdateSpoolMonitor},
    {[] { return On(MonProcess); }, AppState.ProcessText, UpdateProcessSummary},
    {[] { return On(MonQueue1) || On(MonQueue2); }, AppState.QueueText, UpdateQueueMonitors},
    {[] { return On(MonDrivesOnline); }, AppState.DrivesOnlineText, FillDrivesOnline,
     UpdateDriveMonitors},
    {[] { return On(MonDrive1) || On(MonDrive2) || On(MonDrive3); }, AppState.DriveText,
     UpdateDriveMonitors},
    {[] { return On(MonSwap); }, AppState.SwapText, UpdateSwapMonitor},
    {[] { return On(MonBattery) && AppState.ApmHandle != 0; }, AppState.BatteryText,
     UpdateBatteryMonitor},
    {[] { return On(MonFreeRam); }, AppState.RamText, UpdateRamMonitor},
    {[] { return On(MonCpu); }, AppState.CpuText, UpdateCpuMonitor},
};

// The log's columns are cut so that the line end always fits behind them.
constexpr size_t LogColumnsMax = sizeof AppState.LogLine - 3;

// After a routine ran: the rows it writes remember whether it answered with an empty text.
void Ran(void (*routine)()) {
    for (int r = 0; r < StatusRowCount; ++r) {
        const Row& row = Rows[r];
        if (row.fill == routine || row.refreshedBy == routine)
            AppState.SlotAnsweredEmpty[r] = row.on() && row.slot[0] == 0;
    }
}

void Run(void (*routine)()) {
    routine();
    Ran(routine);
}

void Tick(uint16_t& ticks, int32_t setting, void (*routine)()) {
    ++ticks;
    if (int32_t(ticks) >= setting) {
        ticks = 0;
        Run(routine);
    }
}

// Stored values outside the dialogs' ranges would never count down to a write or an end, or
// would overflow the count of compositions.
int32_t LogFrequencySetting() {
    int32_t f = AppState.Settings.LogFrequency;
    return f < 1 ? 1 : f;
}

int32_t LogDurationSetting() {
    int32_t d = AppState.Settings.LogDuration;
    return d < 1 ? 1 : d > 1440 ? 1440 : d;
}

void Notify(const char* text) {
    if (AppState.Settings.NotifyWhenDone)
        ShowMessage(HWND_DESKTOP, "%s", Cp437Text(text));
}

} // namespace

void RefreshMonitors(uint32_t mode) {
    DeferredBoxes deferred; // a box must not hold the timer that drives the line
    SettingsRecord& s = AppState.Settings;
    switch (mode) {
    case 0:
        AppState.SpoolTicks = AppState.DrivesTicks = AppState.ProcessTicks = 0;
        AppState.RamTicks = AppState.SwapTicks = 0;
        Run(UpdateClockMonitor);
        Run(UpdateUptimeMonitor);
        Run(UpdateKeyboardMonitor);
        Run(UpdateSpoolMonitor);
        Run(UpdateProcessSummary);
        Run(UpdateQueueMonitors);
        Run(UpdateDriveMonitors);
        Run(UpdateSwapMonitor);
        Run(UpdateRamMonitor);
        Run(UpdateBatteryMonitor);
        Run(UpdateCpuMonitor);
        break;
    case 1:
        Run(UpdateKeyboardMonitor);
        Run(UpdateCpuMonitor);
        Tick(AppState.SpoolTicks, s.SpoolRefresh, UpdateSpoolMonitor);
        Tick(AppState.ProcessTicks, s.ProcessRefresh, UpdateProcessSummary);
        Tick(AppState.SwapTicks, s.SwapRefresh, UpdateSwapMonitor);
        Tick(AppState.RamTicks, s.RamRefresh, UpdateRamMonitor);
        Tick(AppState.DrivesTicks, s.DrivesRefresh, UpdateDriveMonitors);
        Tick(AppState.QueueTicks, s.QueueRefresh, UpdateQueueMonitors);
        break;
    case 2:
        Run(UpdateClockMonitor);
        Run(UpdateUptimeMonitor);
        Run(UpdateBatteryMonitor);
        break;
    default:
        break;
    }
}

namespace {

// Joins the rows into StatusLine (and LogLine while logging), filling empty slots first;
// returns the line's length before the padding.
size_t JoinRows(bool withLog) {
    char* line = AppState.StatusLine;
    char* log = AppState.LogLine;
    const size_t lineMax = sizeof AppState.StatusLine; // 256 characters and the terminator
    line[0] = 0;
    if (withLog)
        log[0] = 0;
    size_t lineLen = 0;
    for (int r = 0; r < StatusRowCount; ++r) {
        const Row& row = Rows[r];
        if (!row.on())
            continue;
        if (row.slot[0] == 0 && !AppState.SlotAnsweredEmpty[r]) {
            row.fill();
            AppState.SlotAnsweredEmpty[r] = row.slot[0] == 0;
        }
        lineLen =
            AppendText(line, lineMax, "%s%s", row.slot, r < StatusRowCount - 1 ? Separator : "");
        if (withLog && AppState.LogHandle != 0)
            AppendText(log, LogColumnsMax + 1, "%c%-*s", Separator[0], LogColumnWidths[r],
                       row.slot);
    }
    return lineLen;
}

void PadAndPaint(HWND window, size_t lineLen) {
    char* line = AppState.StatusLine;
    memset(line + lineLen, ' ', 256 - lineLen);
    line[256] = 0;
    SeamPaint(window);
}

} // namespace

void ComposeStatusLine(HWND window) {
    if (AppState.Suspended)
        return;
    DeferredBoxes deferred; // a box must not hold the timer that drives the line
    char* log = AppState.LogLine;
    const size_t lineLen = JoinRows(true);
    bool logTick = false;
    if (AppState.LogHandle != 0) {
        if (--AppState.LogRemaining == 0 && LogDurationSetting() != 1440) {
            AppState.LogHandle = CloseLog(AppState.LogHandle);
            Notify("Logging stopped.");
        } else if (--AppState.LogCountdown == 0) {
            logTick = true;
            AppendText(log, sizeof AppState.LogLine, "\r\n");
            APIRET rc = WriteLog(AppState.LogHandle, log, uint32_t(strlen(log)));
            if (rc != NO_ERROR) {
                AppState.LogHandle = CloseLog(AppState.LogHandle);
                if (AppState.Settings.NotifyWhenDone)
                    ShowError(HWND_DESKTOP, rc, "Writing log file:\n%s",
                              HostText(AppState.Settings.LogPath));
            } else if (LogDurationSetting() == 1440 && AppState.LocalTime) {
                int w = AppState.LocalTime->tm_wday;
                if (AppState.LastWeekday == -1)
                    AppState.LastWeekday = w;
                if (w != AppState.LastWeekday)
                    SeamPost(window, UM_STARTLOG);
                AppState.LastWeekday = w;
            }
            AppState.LogCountdown = LogFrequencySetting();
        }
    }
    MetricsComposed(logTick);
    PadAndPaint(window, lineLen);
}

void RecomposeStatusLine(HWND window) {
    if (AppState.Suspended)
        return;
    DeferredBoxes deferred;
    PadAndPaint(window, JoinRows(false));
}

void StartStatusLog() {
    SettingsRecord& s = AppState.Settings;
    AppState.LogRemaining = LogDurationSetting() * 60;
    AppState.LogCountdown = LogFrequencySetting();
    AppState.LogHandle =
        OpenLog(AppState.LogHandle, s.LogPath, s.BackupLog ? s.BackupLogPath : nullptr);
}

void StopStatusLog() {
    AppState.LogHandle = CloseLog(AppState.LogHandle);
    Notify("Logging stopped.");
}
