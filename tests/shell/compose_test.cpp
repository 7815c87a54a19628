// SPDX-License-Identifier: MIT
// The status line's composition and the status log, driven without a display: the slots are
// filled with known texts (so no monitor runs unless a test wants it), the clock's weekday is
// injected through LocalTime, and boxes, posts and paints are recorded by the seam.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <unistd.h>

#include "core/appstate.h"
#include "monitors/battery.h"
#include "monitors/clock.h"
#include "monitors/cpu.h"
#include "monitors/drivemon.h"
#include "monitors/keyboard.h"
#include "monitors/memory.h"
#include "monitors/processes.h"
#include "monitors/queues.h"
#include "monitors/spool.h"
#include "monitors/swap.h"
#include "platform/drives.h"
#include "services/seams.h"
#include "shell/compose.h"
#include "shell/resource.h"
#include "shell/settings.h"
#include "shell/ticks.h"
#include "shell_fixture.h"

namespace {

// Passed to every composition here; the new-day test expects the restart message to be posted to
// this same value.
constexpr HWND StatusHwnd = 0x4242;
const std::string Bar = "\xE2\x94\x82"; // the separator as it reaches the log (UTF-8)

// The slot pointer leads into the monitor's own text buffer, so writing through it changes what
// the next composition picks up.
struct SlotText {
    char* slot;
    const char* text;
};

class ComposeTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        AppState.ScreenCx = 1024;
        LoadSettings(); // defaults, profile and list in the test's directory
        boxes.clear();
        for (int i = 0; i < MonitorCount; ++i)
            AppState.Settings.MonitorOn[i] = 0;
        for (const SlotText& s : Slots())
            CopyText(s.slot, SlotSize, s.text);
        AppState.LocalTime = &now_;
        now_.tm_wday = 2;
    }
    void TearDown() override {
        StopStatusLog();
        ShellTest::TearDown();
    }
    static std::vector<SlotText> Slots() {
        return {
            {monitors::Time.reading.text, "TIME"},        {monitors::UpTime.reading.text, "UP"},
            {monitors::Keyboard.reading.text, "KB"},      {monitors::Spool.reading.text, "SPOOL"},
            {monitors::Processes.reading.text, "PROC"},   {monitors::Queues.reading.text, "QUEUE"},
            {monitors::DrivesOnline.reading.text, "CDE"}, {monitors::Drives.reading.text, "DRIVE"},
            {monitors::Swap.reading.text, "SWAP"},        {monitors::Battery.reading.text, "BATT"},
            {monitors::Ram.reading.text, "RAM"},          {monitors::Cpu.reading.text, "CPU"}};
    }
    void Turn(std::initializer_list<MonitorId> ids) {
        for (MonitorId id : ids)
            AppState.Settings.MonitorOn[id] = 1;
    }
    void Compose(int times = 1) {
        for (int i = 0; i < times; ++i)
            ComposeStatusLine(StatusHwnd);
    }
    std::string Line() const { return std::string(AppState.StatusLine); }
    std::string Log() const { return ReadFile("korvane.log"); }
    static std::string Padded(const std::string& text) {
        return text + std::string(256 - text.size(), ' ');
    }
    // A log column: the separator and the text padded to the row's width.
    static std::string Column(const std::string& text, size_t width) {
        return Bar + text + std::string(width > text.size() ? width - text.size() : 0, ' ');
    }
    struct tm now_ {};
};

struct LineCase {
    const char* name;
    std::vector<MonitorId> on;
    // Whether a battery device is present; it becomes a nonzero or zero ApmHandle.
    bool apm;
    std::string expected; // before the padding
};

TEST_F(ComposeTest, LineJoinsTheEnabledRowsInLineOrder) {
    // In the line the separator is this single byte, while the log holds the three bytes of Bar.
    // In the line it follows each text but the CPU's, which comes last; in the log it precedes
    // each column.
    const std::string S = "\xB3";
    const std::vector<LineCase> cases = {
        {"all monitors off", {}, true, ""},
        {"CPU alone: no separator", {MonCpu}, true, "CPU"},
        {"CPU off: the line ends with a separator", {MonCurrentTime}, true, "TIME" + S},
        {"battery without a device is left out", {MonBattery, MonFreeRam}, false, "RAM" + S},
        {"battery with a device stands before the RAM",
         {MonFreeRam, MonBattery},
         true,
         "BATT" + S + "RAM" + S},
        {"Queue2 alone shows the queue text", {MonQueue2}, true, "QUEUE" + S},
        {"Drive3 alone shows the drive text", {MonDrive3}, true, "DRIVE" + S},
        {"every monitor",
         {MonCurrentTime, MonUpTime, MonKeyboard, MonSpool, MonProcess, MonQueue1, MonQueue2,
          MonDrivesOnline, MonDrive1, MonDrive2, MonDrive3, MonSwap, MonFreeRam, MonBattery,
          MonCpu},
         true,
         "TIME" + S + "UP" + S + "KB" + S + "SPOOL" + S + "PROC" + S + "QUEUE" + S + "CDE" + S +
             "DRIVE" + S + "SWAP" + S + "BATT" + S + "RAM" + S + "CPU"},
    };
    // SetUp runs once for the whole table, so every case clears the flags itself. The slot texts
    // carry over unchanged from case to case.
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < MonitorCount; ++i)
            AppState.Settings.MonitorOn[i] = 0;
        for (MonitorId id : c.on)
            AppState.Settings.MonitorOn[id] = 1;
        AppState.ApmHandle = c.apm ? 1 : 0;
        // Set to zero for each case, so that the check below proves one paint per composition.
        paints = 0;
        Compose();
        EXPECT_EQ(Line(), Padded(c.expected));
        EXPECT_EQ(strlen(AppState.StatusLine), 256u);
        EXPECT_EQ(paints, 1);
    }
    // The 1 was no opened device, so it is taken back before the teardown.
    AppState.ApmHandle = 0;
}

TEST_F(ComposeTest, FullSlotsAreCutAtTheLineNotBeyondIt) {
    // The last byte of each slot is left alone, as it has to remain the terminator.
    for (const SlotText& s : Slots())
        memset(s.slot, 'x', SlotSize - 1); // 35 characters each: 12 x 36 > 256
    for (int i = 0; i < MonitorCount; ++i)
        AppState.Settings.MonitorOn[i] = 1;
    AppState.ApmHandle = 1;
    StartStatusLog();
    // At the loaded LogFrequency these three compositions have to write at least one line, or
    // there would be no line end to look at.
    Compose(3);
    AppState.ApmHandle = 0;
    EXPECT_EQ(strlen(AppState.StatusLine), 256u);
    EXPECT_LE(strlen(AppState.LogLine), 259u);
    std::string log = Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n"); // the line end is never cut off
}

TEST_F(ComposeTest, EmptySlotIsFilledByItsMonitorBeforeUse) {
    Turn({MonCpu});
    monitors::Cpu.reading.text[0] = 0;
    AppState.Settings.CpuGraph = 0;
    Compose();
    EXPECT_EQ(Line().substr(0, 13), "CPU: 100%  1%"); // no sampler started: full load
}

// A monitor that answers with an empty text (the system has no such thing) is asked again at
// its own refresh, not at every composition.
TEST_F(ComposeTest, SlotAnsweredEmptyWaitsForItsOwnRefresh) {
    Turn({MonSwap});
    monitors::Swap.reading.text[0] = 0;
    CopyText(AppState.SwapFilePath, sizeof AppState.SwapFilePath, "C:\\PAGING.DAT");
    Compose(); // no such file: the monitor leaves its text empty
    EXPECT_EQ(Line().substr(0, 2), "\xB3 ");
    WriteFile("paging.dat", "x");
    Compose();
    EXPECT_EQ(Line().substr(0, 2), "\xB3 ");
    AppState.Settings.SwapRefresh = 1;
    RefreshMonitors(1);
    Compose();
    EXPECT_EQ(Line().substr(0, 8), "Swp: 0m\xB3");
    // A text emptied by someone else asks for a new call at once.
    monitors::Swap.reading.text[0] = 0;
    Compose();
    EXPECT_EQ(Line().substr(0, 8), "Swp: 0m\xB3");
}

TEST_F(ComposeTest, LogLinesAreColumnsWrittenEveryLogFrequencyCompositions) {
    Turn({MonCurrentTime, MonCpu});
    AppState.Settings.LogFrequency = 3;
    StartStatusLog();
    ASSERT_NE(AppState.LogHandle, 0);
    // Both columns carry a separator in front, and the CPU's text is padded too, unlike in the
    // line.
    const std::string line = Column("TIME", 18) + Column("CPU", 28) + "\r\n";
    Compose(2);
    EXPECT_EQ(Log(), "");
    Compose();
    EXPECT_EQ(Log(), line);
    // Nine compositions at a frequency of 3 give lines at the 3rd, 6th and 9th.
    Compose(6);
    EXPECT_EQ(Log(), line + line + line);
}

TEST_F(ComposeTest, LongTextPushesLaterColumnsRight) {
    Turn({MonKeyboard, MonSwap});
    CopyText(monitors::Keyboard.reading.text, SlotSize, "CAPS"); // wider than its 3 columns
    AppState.Settings.LogFrequency = 1;
    StartStatusLog();
    Compose();
    EXPECT_EQ(Log(), Bar + "CAPS" + Column("SWAP", 10) + "\r\n");
}

TEST_F(ComposeTest, DurationEndsTheLogAfterSixtyCompositionsPerMinute) {
    Turn({MonCpu});
    for (int notify : {0, 1}) {
        SCOPED_TRACE(notify ? "NotifyWhenDone on" : "NotifyWhenDone off");
        AppState.Settings.LogDuration = 1;
        AppState.Settings.LogFrequency = 3;
        AppState.Settings.NotifyWhenDone = notify;
        boxes.clear();
        // The second pass relies on this start to reset the composition count and empty the file;
        // otherwise the log would end early or hold more than 19 lines.
        StartStatusLog();
        Compose(59);
        EXPECT_NE(AppState.LogHandle, 0);
        Compose();
        EXPECT_EQ(AppState.LogHandle, 0);
        // The 60th composition ends the log instead of writing: lines at 3, 6, ..., 57.
        std::string log = Log();
        // 57 / 3 = 19. A 20th line would mean that the 60th composition wrote before closing.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 19);
        if (notify) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, "Logging stopped.");
            EXPECT_EQ(boxes[0].title, "Attention");
            EXPECT_EQ(boxes[0].style, MB_OK | MB_INFORMATION);
            EXPECT_EQ(boxes[0].owner, HWND_DESKTOP);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
}

TEST_F(ComposeTest, NeverEndingLogRestartsAtTheFirstWriteOfANewDay) {
    Turn({MonCurrentTime});
    for (int backup : {0, 1}) {
        SCOPED_TRACE(backup ? "with backup" : "without backup");
        AppState.Settings.LogDuration = 1440;
        AppState.Settings.LogFrequency = 1;
        AppState.Settings.BackupLog = backup;
        AppState.LastWeekday = -1;
        now_.tm_wday = 2;
        StartStatusLog();
        posts.clear();
        CopyText(monitors::Time.reading.text, SlotSize, "23:59");
        Compose(2);
        EXPECT_TRUE(posts.empty());
        now_.tm_wday = 3; // midnight has passed
        CopyText(monitors::Time.reading.text, SlotSize, "00:00");
        Compose();
        const std::string oldDay = Column("23:59", 18) + "\r\n" + Column("23:59", 18) + "\r\n" +
                                   Column("00:00", 18) + "\r\n";
        EXPECT_EQ(Log(), oldDay); // the first write of the new day is still the old file's
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].window, StatusHwnd);
        EXPECT_EQ(posts[0].msg, UM_STARTLOG);
        StartStatusLog(); // what UM_STARTLOG does
        EXPECT_EQ(Log(), "");
        if (backup) {
            EXPECT_EQ(ReadFile("korvane.bak"), oldDay);
        }
        Compose();
        EXPECT_EQ(posts.size(), 1u); // the same day again: no restart
        StopStatusLog();
        unlink(Path("korvane.bak").c_str());
    }
}

TEST_F(ComposeTest, StartingTwiceCreatesTheLogAnew) {
    Turn({MonCpu});
    AppState.Settings.LogFrequency = 1;
    // The pass without backup has to come first: it checks that no korvane.bak exists, and the
    // other pass creates one.
    for (int backup : {0, 1}) {
        SCOPED_TRACE(backup ? "with backup" : "without backup");
        AppState.Settings.BackupLog = backup;
        StartStatusLog();
        Compose(2);
        const std::string first = Log();
        EXPECT_EQ(first, Column("CPU", 28) + "\r\n" + Column("CPU", 28) + "\r\n");
        StartStatusLog();
        EXPECT_NE(AppState.LogHandle, 0);
        EXPECT_EQ(Log(), "");
        if (backup) {
            EXPECT_EQ(ReadFile("korvane.bak"), first);
        } else {
            EXPECT_FALSE(Exists("korvane.bak"));
        }
        StopStatusLog();
    }
}

TEST_F(ComposeTest, LogThatCannotBeCreatedIsReportedAlways) {
    // This setting silences only the message at a log's end, so the failed opening must still
    // raise a box.
    AppState.Settings.NotifyWhenDone = 0;
    CopyText(AppState.Settings.LogPath, SettingsPathSize, "c:\\no such dir\\korvane.log");
    StartStatusLog();
    EXPECT_EQ(AppState.LogHandle, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Error Condition");
    EXPECT_EQ(boxes[0].style, MB_OK | MB_ERROR);
    // Only the tail of the message is compared; the text in front of it is left open.
    EXPECT_NE(boxes[0].text.find("\n\nOpening log file:\nc:\\no such dir\\korvane.log"),
              std::string::npos)
        << boxes[0].text;
}

TEST_F(ComposeTest, FailedWriteClosesTheLogAndSaysSo) {
    // D: leads to /dev, so D:\full becomes /dev/full, which opens normally but fails each write
    // for lack of space. C: stays on the test's directory.
    setenv("KORVANE_DRIVES", ("C=" + dir_ + ";D=/dev").c_str(), 1);
    // The drive map has to be read again, or the changed variable would have no effect on the
    // paths.
    ReloadDriveMap();
    Turn({MonCpu});
    AppState.Settings.LogFrequency = 1;
    CopyText(AppState.Settings.LogPath, SettingsPathSize, "D:\\full");
    StartStatusLog();
    // The opening must succeed here, otherwise the box below would come from the open failure and
    // not from the write.
    ASSERT_NE(AppState.LogHandle, 0) << (boxes.empty() ? "" : boxes[0].text);
    Compose();
    EXPECT_EQ(AppState.LogHandle, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Error Condition");
    EXPECT_NE(boxes[0].text.find("Writing log file:\nD:\\full"), std::string::npos);
}

TEST_F(ComposeTest, StopLogClosesAndNotifies) {
    // NotifyWhenDone stays as loaded, so this also shows that the message is on by default.
    StartStatusLog();
    posts.clear();
    StopStatusLog();
    EXPECT_EQ(AppState.LogHandle, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Logging stopped.");
}

TEST_F(ComposeTest, SuspendedLeavesTheLineAndLogButMonitorsStillRefresh) {
    Turn({MonCpu});
    AppState.Settings.LogFrequency = 1;
    StartStatusLog();
    CopyText(AppState.StatusLine, sizeof AppState.StatusLine, "as it was");
    AppState.Suspended = 1;
    RefreshMonitors(1);
    EXPECT_STRNE(monitors::Cpu.reading.text, "CPU"); // the CPU monitor ran
    Compose(3);
    EXPECT_STREQ(AppState.StatusLine, "as it was");
    EXPECT_EQ(paints, 0);
    EXPECT_EQ(Log(), "");
}

// The up-time turns on the minute of the time since boot, at the second it passes, not at
// the wall clock's next minute.
uint64_t BootMs = 0;
TEST_F(ComposeTest, UpTimeTurnsOnItsOwnMinute) {
    Turn({MonUpTime});
    SetBootClock([] { return BootMs; });
    BootMs = 12 * 60000 + 59500;
    RefreshMonitors(1);
    const std::string before = monitors::UpTime.reading.text;
    BootMs += 1000;
    RefreshMonitors(1);
    const std::string after = monitors::UpTime.reading.text;
    SetBootClock(nullptr);
    EXPECT_NE(before.find("12"), std::string::npos) << before;
    EXPECT_NE(after.find("13"), std::string::npos) << after;
}

TEST_F(ComposeTest, TickCountersFireAtTheirSettings) {
    SettingsRecord& s = AppState.Settings;
    s.SpoolRefresh = 4;
    s.QueueRefresh = 5;
    // Each call with mode 1 is one tick. The spool counter goes 1, 2, 3 and returns to 0 at the
    // 4th, when its monitor runs.
    RefreshMonitors(1);
    RefreshMonitors(1);
    RefreshMonitors(1);
    EXPECT_EQ(monitors::Spool.ticks, 3);
    RefreshMonitors(1);
    EXPECT_EQ(monitors::Spool.ticks, 0);
    EXPECT_EQ(monitors::Queues.ticks, 4);
    // A setting lowered below the count fires at the next tick.
    s.QueueRefresh = 2;
    RefreshMonitors(1);
    EXPECT_EQ(monitors::Queues.ticks, 0);
    // Refreshing everything resets the counters, except the queues'.
    RefreshMonitors(1);
    // Mode 0 refreshes everything. The spool counter stood at 2 and goes back to 0, while the
    // queues' keeps its 1.
    RefreshMonitors(0);
    EXPECT_EQ(monitors::Spool.ticks, 0);
    EXPECT_EQ(monitors::Processes.ticks, 0);
    EXPECT_EQ(monitors::Queues.ticks, 1);
    RefreshMonitors(7); // an unknown mode does nothing
    EXPECT_EQ(monitors::Queues.ticks, 1);
}

time_t WallNow = 0;

// The one timer's ticks, given the wall clock: the minute's work (the clock) comes with the
// first tick of each new minute, and is then a second composition, as the minute timer's was
// (the log counts it), though the line is painted once.
TEST_F(ComposeTest, TheMinutesWorkComesWithTheFirstTickOfAMinute) {
    Turn({MonCurrentTime});
    SetWallClock([] { return WallNow; });
    WallNow = 1700000000 - 1700000000 % 60 + 58; // a minute's 58th second
    MinuteWork minute(WallNow);
    AppState.Settings.LogFrequency = 100000;
    AppState.Settings.LogDuration = 1440;
    StartStatusLog();
    struct Step {
        int seconds; // the wall clock moved on (or back)
        bool due;
    };
    const Step steps[] = {{1, false}, {1, true},  {1, false},    {58, false},
                          {1, true},  {1, false}, {-3600, true}, {3, false}};
    for (const Step& step : steps) {
        WallNow += step.seconds;
        SCOPED_TRACE(WallNow % 60);
        const std::string clock = monitors::Time.reading.text;
        const int32_t remaining = AppState.LogRemaining;
        const int painted = paints;
        const bool due = minute.Due(WallNow);
        EXPECT_EQ(due, step.due);
        TickStatusLine(StatusHwnd, due);
        EXPECT_EQ(remaining - AppState.LogRemaining, due ? 2 : 1);
        EXPECT_EQ(paints - painted, 1);
        if (!due) {
            EXPECT_EQ(monitors::Time.reading.text, clock);
            continue;
        }
        struct tm t {};
        localtime_r(&WallNow, &t);
        char mm[8];
        strftime(mm, sizeof mm, "%M", &t);
        EXPECT_NE(std::string(monitors::Time.reading.text).find(mm), std::string::npos)
            << monitors::Time.reading.text;
        EXPECT_NE(Line().find(monitors::Time.reading.text), std::string::npos);
    }
    SetWallClock(nullptr);
}

// The timer aims at the next whole second, skipping one less than a tenth away; a tick just
// after its second keeps a repeating timer.
TEST(SecondTicksTest, AimAtTheWholeSecond) {
    struct Case {
        long ms;
        uint32_t delay;
        bool onTheSecond;
    };
    const Case cases[] = {{0, 1000, true},   {19, 981, true},   {20, 980, false},
                          {345, 655, false}, {900, 100, false}, {901, 1099, false},
                          {999, 1001, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        const timespec now{1700000000, c.ms * 1000000 + 400000};
        EXPECT_EQ(MsToNextSecond(now), c.delay);
        EXPECT_EQ(TickOnTheSecond(now), c.onTheSecond);
    }
}

// The bars' cells as the composition records them for the painter: from each reading's own
// count and its field's place in the line, never from the text.
using Runs = std::vector<std::pair<int, int>>;
Runs BarRuns() {
    Runs runs;
    for (int k = 0; k < AppState.StatusBars.count; ++k)
        runs.push_back({AppState.StatusBars.run[k].first, AppState.StatusBars.run[k].end});
    return runs;
}

void SetCpuGraph(double percent) {
    Reading& r = monitors::Cpu.reading;
    r.barCells = BuildBarGraph(r.text, percent);
    AppendText(r.text, SlotSize, "%d%% %d%%", int(percent), int(percent));
}

void SetRamBar(double percent) {
    constexpr uint64_t physical = uint64_t(1) << 30;
    Reading& r = monitors::Ram.reading;
    r.barCells =
        FormatRamText(r.text, SlotSize, int64_t(physical * percent / 100), physical, true, false);
}

TEST_F(ComposeTest, BarsAreRecordedWhereTheirCellsStandAndCutWithTheLine) {
    Turn({MonFreeRam, MonCpu}); // "RAM" + separator + "CPU"
    struct Case {
        double ram, cpu;
        int ramCells, cpuCells; // full cells of each bar
    } cases[] = {{0, 0, 0, 0}, {36, 0, 4, 0}, {0, 36, 0, 4}, {41, 100, 5, 11}, {100, 7, 11, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ram) + "% free, " + std::to_string(c.cpu) + "% busy");
        SetRamBar(c.ram);
        SetCpuGraph(c.cpu);
        Compose();
        const int cpuAt = int(strlen(monitors::Ram.reading.text)) + 1;
        ASSERT_EQ(Line().substr(size_t(cpuAt), strlen(monitors::Cpu.reading.text)),
                  monitors::Cpu.reading.text);
        Runs expected;
        if (c.ramCells > 0)
            expected.push_back({0, c.ramCells});
        if (c.cpuCells > 0)
            expected.push_back({cpuAt, cpuAt + c.cpuCells});
        EXPECT_EQ(BarRuns(), expected);
        for (const auto& [first, end] : expected) // the cells drawn are the cells recorded
            EXPECT_EQ(Line().substr(size_t(first), size_t(end - first)),
                      std::string(size_t(end - first), '\xDB'));

        // Cut after the RAM field: the CPU graph goes with its field.
        double advance[256];
        std::fill(std::begin(advance), std::end(advance), 8.0);
        Compose();
        ASSERT_TRUE(
            CutStatusLine(AppState.StatusLine, AppState.StatusBars, advance, 8.0 * (cpuAt + 3)));
        EXPECT_EQ(AppState.StatusLine[cpuAt], LineCutMark);
        EXPECT_EQ(BarRuns(), (c.ramCells > 0 ? Runs{{0, c.ramCells}} : Runs{}));
        // Cut inside the RAM bar (no whole field fits): what is left of it before the mark.
        Compose();
        ASSERT_TRUE(CutStatusLine(AppState.StatusLine, AppState.StatusBars, advance, 8.0 * 4));
        EXPECT_EQ(AppState.StatusLine[3], LineCutMark);
        EXPECT_EQ(BarRuns(), (c.ramCells > 0 ? Runs{{0, std::min(c.ramCells, 3)}} : Runs{}));
    }
}

// No host string reaches the line as the block byte (queue and printer names are not shown,
// the clock's separator is one ASCII byte), but a drive letter is a byte of the stored
// settings: one that is the block is that field's character, not a bar, even beside one.
TEST_F(ComposeTest, ABlockByteInAFieldsOwnTextIsNoBar) {
    Turn({MonDrive1, MonCpu});
    AppState.Settings.MonitorDrives[0] = '\xDB';
    monitors::Drives.reading.text[0] = 0; // read by the composition
    SetCpuGraph(36);
    Compose();
    ASSERT_EQ(Line().substr(0, 4), "\xDB: ?");
    const int cpuAt = int(strlen(monitors::Drives.reading.text)) + 1;
    EXPECT_EQ(BarRuns(), (Runs{{cpuAt, cpuAt + 4}}));
}

} // namespace

// A line wider than its room is cut after its last whole field that fits with the mark, and
// padded again; one that fits is left alone; a first field wider than the room is cut inside.
TEST(CutStatusLineTest, CutsAfterTheLastWholeFieldWithTheMark) {
    double advance[256];
    std::fill(std::begin(advance), std::end(advance), 8.0);
    const std::string line = "Sat Jan 2 20:02\xB3"
                             "0:20\xB3"
                             "241p 319t\xB3"
                             "CPU: 36%";
    struct Case {
        double width;
        std::string shown; // the line up to its padding
    } cases[] = {
        {8.0 * line.size(), line}, // fits exactly
        {8.0 * (line.size() - 1), "Sat Jan 2 20:02\xB3"
                                  "0:20\xB3"
                                  "241p 319t\xB3\xAF"},
        {8.0 * 22, "Sat Jan 2 20:02\xB3"
                   "0:20\xB3\xAF"}, // the mark needs its cell too
        {8.0 * 21, "Sat Jan 2 20:02\xB3\xAF"},
        {8.0 * 6, "Sat J\xAF"}, // no whole field fits
    };
    for (const Case& c : cases) {
        char buf[257];
        memset(buf, ' ', 256);
        memcpy(buf, line.data(), line.size());
        buf[256] = 0;
        LineBars bars;
        EXPECT_EQ(CutStatusLine(buf, bars, advance, c.width), c.shown != line) << c.width;
        std::string got(buf, 256);
        EXPECT_EQ(got.substr(0, got.find_last_not_of(' ') + 1), c.shown) << c.width;
        EXPECT_EQ(strlen(buf), 256u);
    }
}
