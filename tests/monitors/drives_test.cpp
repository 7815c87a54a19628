// SPDX-License-Identifier: MIT
// Drive monitors and drive lines on a drive map of temporary directories.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <sys/statvfs.h>

#include "core/appstate.h"
#include "fixture.h"
#include "monitors/drivemon.h"
#include "platform/drives.h"

namespace {

// Maps four drive letters to temporary paths and checks the drive listing, free-space texts and
// drive list made from them. A, C and D get real directories while F names one that is not
// created, so a mapped letter can be told from an online one. SetUp sets the variable before
// reloading the map, then resets the shared AppState, which the tests fill with settings before
// reading the monitor texts. TearDown drops the variable first and reloads after, so the map does
// not outlive the test.
class DriveMonitors : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* d : {"a", "c", "d"})
            tmp.Dir(d);
        const std::string map =
            "C=" + (tmp / "c") + ";D=" + (tmp / "d") + ";A=" + (tmp / "a") + ";F=" + (tmp / "gone");
        drives.emplace("KORVANE_DRIVES", map.c_str());
        ReloadDriveMap();
        FreshState();
    }
    void TearDown() override {
        drives.reset();
        ReloadDriveMap();
    }
    TempTree tmp;
    std::optional<ScopedEnv> drives;
};

TEST_F(DriveMonitors, DrivesOnline) {
    // Room for 26 letters and the terminator.
    char letters[27];
    EXPECT_EQ(ListDrives(letters, sizeof letters, true), 3);
    EXPECT_STREQ(letters, "ACD"); // F: has no root
    EXPECT_EQ(ListDrives(letters, sizeof letters, false), 2);
    EXPECT_STREQ(letters, "CD");
    // Two bytes hold one letter and the terminator, so the result counts the letters stored (1),
    // not the three online.
    char small[2];
    EXPECT_EQ(ListDrives(small, sizeof small, true), 1); // cut to the buffer
    EXPECT_STREQ(small, "A");
}

TEST_F(DriveMonitors, FreeSpaceOfARealDrive) {
    char text[SlotSize];
    FormatDriveFree('D', text, sizeof text, 1);
    struct statvfs vfs {};
    ASSERT_EQ(statvfs((tmp / "d").c_str(), &vfs), 0);
    // Available blocks times the fragment size gives bytes; dividing by 1048576 gives megabytes.
    const double expected = static_cast<double>(vfs.f_bavail) * vfs.f_frsize / 1048576.0;
    double shown = -1;
    char unit = 0;
    ASSERT_EQ(std::sscanf(text, "D: %lf%c", &shown, &unit), 2) << text;
    if (unit == 'k')
        shown /= 1024.0;
    // The disk may change between the two readings, hence 2% plus 1 MB: for 1000 MB, 21 MB either
    // way.
    EXPECT_NEAR(shown, expected, expected * 0.02 + 1.0) << text;

    FormatDriveFree('Q', text, sizeof text, 1);
    EXPECT_STREQ(text, "Q: ?");
    FormatDriveFree('Q', text, sizeof text, 2);
    EXPECT_STREQ(text, "Q:?");
}

TEST_F(DriveMonitors, DriveTextFromTheMonitorsOn) {
    AppState.Settings.MonitorDrives[0] = 'C';
    AppState.Settings.MonitorDrives[1] = 'D';
    AppState.Settings.MonitorDrives[2] = 'Q';
    AppState.Settings.DisplayFloppies = 1;

    CopyText(monitors::Drives.reading.text, SlotSize, "kept");
    RunMonitor(monitors::DrivesOnline);
    RunMonitor(monitors::Drives); // no drive monitor on: the drive text stays
    EXPECT_STREQ(monitors::DrivesOnline.reading.text, "ACD");
    EXPECT_STREQ(monitors::Drives.reading.text, "kept");

    AppState.Settings.MonitorOn[MonDrive2] = 1;
    AppState.Settings.MonitorOn[MonDrive3] = 1;
    RunMonitor(monitors::DrivesOnline);
    RunMonitor(monitors::Drives);
    const std::string text = monitors::Drives.reading.text;
    EXPECT_EQ(text.rfind(" D:", 0), 0u) << text; // Drive1 off: a leading blank
    EXPECT_EQ(text.substr(text.size() - 4), " Q:?") << text;

    AppState.Settings.MonitorOn[MonDrive2] = 0;
    AppState.Settings.MonitorOn[MonDrive3] = 0;
    AppState.Settings.MonitorOn[MonDrive1] = 1;
    AppState.Settings.DisplayFloppies = 0;
    RunMonitor(monitors::DrivesOnline);
    RunMonitor(monitors::Drives);
    EXPECT_STREQ(monitors::DrivesOnline.reading.text, "CD");
    EXPECT_EQ(std::string(monitors::Drives.reading.text).rfind("C: ", 0), 0u)
        << monitors::Drives.reading.text;
}

TEST_F(DriveMonitors, DriveList) {
    AppState.Settings.MonitorDrives[0] = 'D';
    DriveList list = FillDriveList(true);
    ASSERT_EQ(list.lines.size(), 3u);
    EXPECT_EQ(list.lines[0], "A: Local  FAT");
    // C takes its type from whatever file system holds the temporary directory, so the expected
    // line is built from DriveOf.
    const DriveInfo* c = DriveOf('C');
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(list.lines[1], std::string("C: ") + (c->remote ? "Remote " : "Local  ") + c->fsType);
    EXPECT_EQ(list.selected, 2u);
    EXPECT_EQ(list.letter, 'D');

    AppState.Settings.MonitorDrives[0] = 'Q'; // no such line: the first
    list = FillDriveList(false);
    ASSERT_EQ(list.lines.size(), 2u);
    EXPECT_EQ(list.selected, 0u);
    EXPECT_EQ(list.letter, 'C');
}

} // namespace
