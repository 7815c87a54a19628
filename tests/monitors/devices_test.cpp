// SPDX-License-Identifier: MIT
// Keyboard and battery monitors against fixture sysfs trees.
#include <gtest/gtest.h>

#include <string>

#include "core/appstate.h"
#include "fixture.h"
#include "monitors/battery.h"
#include "monitors/keyboard.h"
#include "platform/devices.h"
#include "platform/keyboard.h"

namespace {

// Builds a small sysfs tree of power supplies and keyboard LEDs, points the device layer at it and
// checks the texts of the battery and keyboard monitors. A test writes its files, opens the device
// so that the handle lands in AppState, then runs the monitor's update function. Rewriting or
// removing files between updates plays a change in the hardware. The open of APM$ fails without a
// system battery, so that has to be in the tree first.
class DeviceMonitors : public ::testing::Test {
  protected:
    void SetUp() override {
        FreshState();
        SetLockKeyProvider(nullptr);
        SetSysfsRoot(sysfs.Root());
    }
    void TearDown() override {
        // Zero means not open: the test may never have opened the device, or the battery monitor
        // may have reset the handle itself.
        if (AppState.ApmHandle)
            DosCloseDevice(AppState.ApmHandle);
        if (AppState.KeyboardHandle)
            DosCloseDevice(AppState.KeyboardHandle);
        SetSysfsRoot("");
    }
    // Writes only the files named, so a second call for the same supply changes some readings and
    // leaves the others, such as type and present, in place.
    void Supply(const std::string& name,
                std::initializer_list<std::pair<const char*, const char*>> files) {
        for (const auto& [file, value] : files)
            sysfs.File("class/power_supply/" + name + "/" + file, std::string(value) + "\n");
    }
    void Led(const std::string& name, int on) {
        sysfs.File("class/leds/input3::" + name + "/brightness", std::to_string(on) + "\n");
    }
    // Opens APM$ as the status window does; false when there is nothing to open.
    bool OpenApm() { return DosOpenDevice("APM$", &AppState.ApmHandle) == 0; }

    TempTree sysfs;
    ScopedEnv noDisplay{"DISPLAY", nullptr}; // the lock keys come from the LED fixture
};

TEST_F(DeviceMonitors, BatteryCharge) {
    AppState.Settings.MonitorOn[MonBattery] = 1;
    AppState.Settings.BatteryZero = 20;
    Supply("AC", {{"type", "Mains"}, {"online", "1"}});
    Supply("BAT0",
           {{"type", "Battery"}, {"present", "1"}, {"capacity", "60"}, {"status", "Charging"}});
    ASSERT_TRUE(OpenApm());
    RunMonitor(monitors::Battery);
    EXPECT_STREQ(monitors::Battery.reading.text, "Bat: 50%");

    Supply("BAT0", {{"capacity", "15"}, {"status", "Discharging"}});
    Supply("AC", {{"online", "0"}});
    RunMonitor(monitors::Battery);
    EXPECT_STREQ(monitors::Battery.reading.text, "Bat: 0%");
}

TEST_F(DeviceMonitors, BatteryWithoutReading) {
    AppState.Settings.MonitorOn[MonBattery] = 1;
    Supply("BAT0", {{"type", "Battery"}, {"present", "1"}});
    ASSERT_TRUE(OpenApm());
    RunMonitor(monitors::Battery);
    EXPECT_STREQ(monitors::Battery.reading.text, "Bat: ?");
}

TEST_F(DeviceMonitors, NoBatteryNoField) {
    AppState.Settings.MonitorOn[MonBattery] = 1;
    Supply("AC", {{"type", "Mains"}, {"online", "1"}});
    Supply("hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "80"}});
    EXPECT_FALSE(OpenApm());
    EXPECT_EQ(AppState.ApmHandle, 0u);
    RunMonitor(monitors::Battery);
    EXPECT_STREQ(monitors::Battery.reading.text, "");
}

TEST_F(DeviceMonitors, BatteryGoneSwitchesTheFieldOff) {
    AppState.Settings.MonitorOn[MonBattery] = 1;
    Supply("BAT0", {{"type", "Battery"}, {"present", "1"}, {"capacity", "70"}});
    ASSERT_TRUE(OpenApm());
    RunMonitor(monitors::Battery);
    EXPECT_STREQ(monitors::Battery.reading.text, "Bat: 70%");
    sysfs.Remove("class/power_supply/BAT0");
    RunMonitor(monitors::Battery);
    EXPECT_EQ(AppState.ApmHandle, 0u);
    EXPECT_STREQ(monitors::Battery.reading.text, "");
}

TEST_F(DeviceMonitors, LockKeys) {
    AppState.Settings.MonitorOn[MonKeyboard] = 1;
    struct Case {
        int caps, num, scroll;
        const char* text;
    } cases[] = {
        {0, 0, 0, "___"},    {1, 0, 0, "\x8C__"},    {0, 1, 0, "_#_"},
        {0, 0, 1, "__\x12"}, {1, 1, 1, "\x8C#\x12"},
    };
    Led("capslock", 0);
    Led("numlock", 0);
    Led("scrolllock", 0);
    ASSERT_EQ(DosOpenDevice("KBD$", &AppState.KeyboardHandle), 0u);
    for (const Case& c : cases) {
        Led("capslock", c.caps);
        Led("numlock", c.num);
        Led("scrolllock", c.scroll);
        RunMonitor(monitors::Keyboard);
        EXPECT_STREQ(monitors::Keyboard.reading.text, c.text);
    }
    // A source that stops answering is not shown as three keys off.
    sysfs.Remove("class/leds");
    RunMonitor(monitors::Keyboard);
    EXPECT_STREQ(monitors::Keyboard.reading.text, "???");
}

// No source when the program started (natively on Wayland without readable LEDs): the field
// says unknown rather than nothing, and a keyboard whose LEDs appear later is followed.
TEST_F(DeviceMonitors, LockKeysWithoutASourceAtTheStart) {
    AppState.Settings.MonitorOn[MonKeyboard] = 1;
    ASSERT_NE(DosOpenDevice("KBD$", &AppState.KeyboardHandle), 0u);
    RunMonitor(monitors::Keyboard);
    EXPECT_STREQ(monitors::Keyboard.reading.text, "???");
    Led("capslock", 1);
    Led("numlock", 0);
    Led("scrolllock", 0);
    RunMonitor(monitors::Keyboard);
    EXPECT_STREQ(monitors::Keyboard.reading.text, "\x8C__");
    EXPECT_NE(AppState.KeyboardHandle, 0u);
}

} // namespace
