// SPDX-License-Identifier: MIT
#include "shell/compose.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "core/appstate.h"
#include "core/messages.h"
#include "core/seam.h"
#include "monitors/monitor.h"
#include "shell/metrics.h"
#include "shell/resource.h"
#include "shell/statuslog.h"

namespace {

// The log's columns are cut so that the line end always fits behind them.
constexpr size_t LogColumnsMax = sizeof AppState.LogLine - 3;

// A monitor counted down by a setting runs when its count reaches the setting (at once after a
// setting was lowered below the count).
void Tick(Monitor& m) {
    ++m.ticks;
    if (int32_t(m.ticks) >= m.period()) {
        m.ticks = 0;
        RunMonitor(m);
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
    switch (mode) {
    case 0:
        for (Monitor* m : MonitorLine()) {
            if (m->refresh == MonitorRefresh::Period && !m->periodKeptOnFullRefresh)
                m->ticks = 0;
            RunMonitor(*m);
        }
        break;
    case 1:
        // The monitors of every second first, then those counted down by their settings.
        for (Monitor* m : MonitorLine())
            if (m->refresh == MonitorRefresh::Second)
                RunMonitor(*m);
        for (Monitor* m : MonitorLine())
            if (m->refresh == MonitorRefresh::Period)
                Tick(*m);
        break;
    case 2:
        for (Monitor* m : MonitorLine())
            if (m->refresh == MonitorRefresh::Minute)
                RunMonitor(*m);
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
    const size_t lineMax = sizeof AppState.StatusLine; // LineCells and the terminator
    line[0] = 0;
    AppState.StatusBars = {};
    if (withLog)
        log[0] = 0;
    size_t lineLen = 0;
    const std::span<Monitor* const> rows = MonitorLine();
    for (size_t r = 0; r < rows.size(); ++r) {
        Monitor& m = *rows[r];
        if (!MonitorShown(m))
            continue;
        if (m.reading.text[0] == 0 && !m.answeredEmpty)
            RunMonitor(m);
        const size_t at = lineLen;
        lineLen =
            AppendText(line, lineMax, "%s%s", m.reading.text, r + 1 < rows.size() ? Separator : "");
        // The reading says where its bar is: the text is never searched for block characters.
        if (m.reading.barCells > 0)
            AppState.StatusBars.Add(at, std::min(at + size_t(m.reading.barCells), lineLen));
        if (withLog && AppState.LogHandle != 0)
            AppendLogColumn(log, LogColumnsMax + 1, m);
    }
    return lineLen;
}

void PadAndPaint(HWND window, size_t lineLen, bool paint = true) {
    char* line = AppState.StatusLine;
    memset(line + lineLen, ' ', LineCells - lineLen);
    line[LineCells] = 0;
    if (paint)
        SeamPaint(window);
}

void Compose(HWND window, bool paint) {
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
    PadAndPaint(window, lineLen, paint);
}

} // namespace

void ComposeStatusLine(HWND window) {
    Compose(window, true);
}

void TickStatusLine(HWND window, bool minute) {
    RefreshMonitors(1);
    // The minute's composition follows the second's, as when each had its timer (the log
    // counts both), and only the last is painted: the other would show for no time at all.
    Compose(window, !minute);
    if (minute) {
        RefreshMonitors(2);
        Compose(window, true);
    }
}

void RecomposeStatusLine(HWND window) {
    if (AppState.Suspended)
        return;
    DeferredBoxes deferred;
    PadAndPaint(window, JoinRows(false));
}

bool CutStatusLine(char* line, LineBars& bars, const double advance[256], double width) {
    size_t n = strnlen(line, LineCells);
    while (n > 0 && line[n - 1] == ' ')
        --n;
    double total = 0;
    for (size_t i = 0; i < n; ++i)
        total += advance[uint8_t(line[i])];
    if (total <= width)
        return false;
    const double room = width - advance[uint8_t(LineCutMark)];
    size_t cut = 0, field = 0; // the longest head that fits, and the longest of whole fields
    double x = 0;
    for (size_t i = 0; i < n && x + advance[uint8_t(line[i])] <= room; ++i) {
        x += advance[uint8_t(line[i])];
        cut = i + 1;
        if (line[i] == Separator[0])
            field = cut;
    }
    if (field > 0)
        cut = field;
    line[cut] = LineCutMark;
    memset(line + cut + 1, ' ', LineCells - cut - 1);
    line[LineCells] = 0;
    LineBars kept;
    for (int k = 0; k < bars.count; ++k)
        kept.Add(bars.run[k].first, std::min(size_t(bars.run[k].end), cut));
    bars = kept;
    return true;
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
