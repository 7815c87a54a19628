// SPDX-License-Identifier: MIT
#include "platform/devices.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "../scoped_env.h"
#include "platform/keyboard.h"
#include "platform/power.h"
#include "temptree.h"

namespace {

using Files = std::map<std::string, std::string>;

// A sysfs tree laid out as the test says, made the platform's sysfs root.
class SysfsFixture {
  public:
    // The keys are paths below the tree's root and each content gets the newline that ends a sysfs
    // attribute. Both class directories are made even for an empty map, so a case without files
    // means a class with no devices in it, not a missing directory.
    explicit SysfsFixture(const Files& files) {
        dir_.Dir("class/power_supply");
        dir_.Dir("class/leds");
        for (const auto& [rel, content] : files)
            dir_.File(rel, content + "\n");
        SetSysfsRoot(dir_.Root());
    }
    ~SysfsFixture() { SetSysfsRoot(""); }
    const TempTree& dir() const { return dir_; }

  private:
    // Members are destroyed after the destructor's body, so the platform is turned away from this
    // tree before the tree object goes.
    TempTree dir_;
};

} // namespace

// Each row is a whole sysfs tree with the answer expected from it; ac, status and life count only
// where present is true. Without a mains entry the battery's own status decides the line:
// Discharging gives offline, Full gives online, Unknown stays unknown. The two batteries are
// weighed by energy, not averaged by count: (30000000 + 0) of (30000000 + 10000000) is 75 percent.
TEST(Power, FixtureTrees) {
    const struct {
        const char* what;
        Files files;
        bool present;
        uint8_t ac, status, life;
    } cases[] = {
        {"no supply at all", {}, false, 0, 0, 0},
        {"mains only",
         {{"class/power_supply/AC/type", "Mains"}, {"class/power_supply/AC/online", "1"}},
         false,
         0,
         0,
         0},
        {"a mouse's battery is not the system's",
         {{"class/power_supply/hidpp_battery_0/type", "Battery"},
          {"class/power_supply/hidpp_battery_0/scope", "Device"},
          {"class/power_supply/hidpp_battery_0/capacity", "50"}},
         false,
         0,
         0,
         0},
        {"empty battery bay",
         {{"class/power_supply/BAT0/type", "Battery"}, {"class/power_supply/BAT0/present", "0"}},
         false,
         0,
         0,
         0},
        {"discharging on battery",
         {{"class/power_supply/AC/type", "Mains"},
          {"class/power_supply/AC/online", "0"},
          {"class/power_supply/BAT0/type", "Battery"},
          {"class/power_supply/BAT0/status", "Discharging"},
          {"class/power_supply/BAT0/capacity", "80"}},
         true,
         AC_LINE_OFFLINE,
         BATTERY_HIGH,
         80},
        {"charging on mains",
         {{"class/power_supply/ADP1/type", "Mains"},
          {"class/power_supply/ADP1/online", "1"},
          {"class/power_supply/BAT1/type", "Battery"},
          {"class/power_supply/BAT1/status", "Charging"},
          {"class/power_supply/BAT1/capacity", "35"}},
         true,
         AC_LINE_ONLINE,
         BATTERY_CHARGING,
         35},
        {"capacity unknown",
         {{"class/power_supply/BAT0/type", "Battery"},
          {"class/power_supply/BAT0/status", "Unknown"}},
         true,
         AC_LINE_UNKNOWN,
         BATTERY_UNKNOWN,
         BATTERY_LIFE_UNKNOWN},
        {"low by the driver's level",
         {{"class/power_supply/BAT0/type", "Battery"},
          {"class/power_supply/BAT0/status", "Discharging"},
          {"class/power_supply/BAT0/capacity", "9"},
          {"class/power_supply/BAT0/capacity_level", "Low"}},
         true,
         AC_LINE_OFFLINE,
         BATTERY_LOW,
         9},
        {"two batteries by energy",
         {{"class/power_supply/BAT0/type", "Battery"},
          {"class/power_supply/BAT0/status", "Full"},
          {"class/power_supply/BAT0/energy_now", "30000000"},
          {"class/power_supply/BAT0/energy_full", "30000000"},
          {"class/power_supply/BAT1/type", "Battery"},
          {"class/power_supply/BAT1/energy_now", "0"},
          {"class/power_supply/BAT1/energy_full", "10000000"}},
         true,
         AC_LINE_ONLINE,
         BATTERY_HIGH,
         75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new tree for every row, so no supply of an earlier case is left over; the fixture is
        // also unwound by the continue below.
        SysfsFixture fx(c.files);
        EXPECT_EQ(BatteryPresent(), c.present);
        HDEVICE h = 0;
        APIRET rc = DosOpenDevice("APM$", &h);
        // Without a system battery the device does not open at all, and the handle must keep the 0
        // it had before the call.
        if (!c.present) {
            EXPECT_EQ(rc, ERROR_OPEN_FAILED);
            EXPECT_EQ(h, 0u);
            continue;
        }
        ASSERT_EQ(rc, NO_ERROR);
        POWERSTATUS ps;
        // Starts as 99 so that the 0 expected below can only have been written by the call.
        uint16_t status = 99;
        uint32_t parmLen = sizeof ps, dataLen = sizeof status;
        ASSERT_EQ(DosDevIOCtl(h, IOCTL_POWER, POWER_GETPOWERSTATUS, &ps, sizeof ps, &parmLen,
                              &status, sizeof status, &dataLen),
                  NO_ERROR);
        EXPECT_EQ(status, 0);
        // The reported length is 7, which fits with the test below, where a buffer of 6 bytes is
        // refused.
        EXPECT_EQ(ps.usParmLength, 7);
        EXPECT_EQ(ps.usPowerFlags, 1);
        EXPECT_EQ(ps.bACStatus, c.ac);
        EXPECT_EQ(ps.bBatteryStatus, c.status);
        EXPECT_EQ(ps.bBatteryLife, c.life);
        EXPECT_EQ(DosCloseDevice(h), NO_ERROR);
    }
}

// The battery is looked up again at each query, not remembered from the open: the handle stays
// valid, but the status call fails once the directory has gone. The lower-case name also shows
// that device names match in either case.
TEST(Power, BatteryTakenOutStopsTheDevice) {
    SysfsFixture fx(Files{{"class/power_supply/BAT0/type", "Battery"},
                          {"class/power_supply/BAT0/capacity", "50"}});
    HDEVICE h = 0;
    ASSERT_EQ(DosOpenDevice("apm$", &h), NO_ERROR);
    fx.dir().Remove("class/power_supply/BAT0");
    POWERSTATUS ps;
    uint16_t status = 0;
    // The two length pointers may be null; the call still gets as far as finding the battery
    // missing.
    EXPECT_EQ(DosDevIOCtl(h, IOCTL_POWER, POWER_GETPOWERSTATUS, &ps, sizeof ps, nullptr, &status,
                          sizeof status, nullptr),
              ERROR_NOT_READY);
    // The wrong function, short packets, a closed handle.
    EXPECT_EQ(DosDevIOCtl(h, IOCTL_KEYBOARD, KBD_GETSHIFTSTATE, nullptr, 0, nullptr, &status,
                          sizeof status, nullptr),
              ERROR_INVALID_FUNCTION);
    // The battery is still missing here, yet the answer is the parameter error: the packet's
    // length is checked before the battery is looked for.
    EXPECT_EQ(DosDevIOCtl(h, IOCTL_POWER, POWER_GETPOWERSTATUS, &ps, 6, nullptr, &status,
                          sizeof status, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosCloseDevice(h), NO_ERROR);
    // A handle is good for one close; the second finds it unknown.
    EXPECT_EQ(DosCloseDevice(h), ERROR_INVALID_HANDLE);
    // A name that is no device at all gives a different code from a known device that cannot work
    // here, which is ERROR_OPEN_FAILED.
    EXPECT_EQ(DosOpenDevice("COM1", &h), ERROR_FILE_NOT_FOUND);
}

TEST(Power, SysfsRootFromTheEnvironment) {
    TempTree d;
    d.File("class/power_supply/BAT0/type", "Battery\n");
    // Declared after the tree, so the variable is put back before the tree is destroyed. The test
    // sets no root through SetSysfsRoot, so the variable alone has to lead to the battery.
    ScopedEnv env("KORVANE_SYSFS", d.Root().c_str());
    EXPECT_EQ(SysfsRoot(), d.Root());
    EXPECT_TRUE(BatteryPresent());
}

namespace {

// Reads the shift state through an open KBD$ handle. The checks are EXPECTs, so a failure is
// recorded and the caller still gets a value to compare.
uint16_t ShiftState(HDEVICE h) {
    // Filled with 0xFF so that the zero check on the last two bytes proves that the call wrote all
    // four.
    unsigned char data[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    uint32_t len = 0;
    EXPECT_EQ(DosDevIOCtl(h, IOCTL_KEYBOARD, KBD_GETSHIFTSTATE, nullptr, 0, nullptr, data,
                          sizeof data, &len),
              NO_ERROR);
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(data[2] | data[3], 0);
    // The state is the first two bytes, low byte first: 0x34, 0x12 would give 0x1234.
    return static_cast<uint16_t>(data[0] | data[1] << 8);
}

} // namespace

// The device opens when at least one lock LED exists, even if it is dark, so "all off" opens with
// state 0 while an unrelated LED does not open it. A lock counts as on when any keyboard's LED for
// it is lit: input7 outweighs the dark numlock of input3.
TEST(Keyboard, LedClassDevices) {
    // With DISPLAY unset no X server can be asked, so the answer has to come from the LED files,
    // whatever desktop the test runs on.
    ScopedEnv noX("DISPLAY", nullptr);
    const struct {
        const char* what;
        Files files;
        bool opens;
        uint16_t state;
    } cases[] = {
        {"no LEDs", {}, false, 0},
        {"caps and scroll on",
         {{"class/leds/input3::capslock/brightness", "1"},
          {"class/leds/input3::numlock/brightness", "0"},
          {"class/leds/input3::scrolllock/brightness", "1"}},
         true,
         KBDSTF_CAPSLOCK_ON | KBDSTF_SCROLLLOCK_ON},
        {"all off", {{"class/leds/input3::capslock/brightness", "0"}}, true, 0},
        {"any keyboard's LED counts",
         {{"class/leds/input3::numlock/brightness", "0"},
          {"class/leds/input7::numlock/brightness", "1"}},
         true,
         KBDSTF_NUMLOCK_ON},
        {"other LEDs do not answer", {{"class/leds/phy0-led/brightness", "1"}}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SysfsFixture fx(c.files);
        HDEVICE h = 0;
        APIRET rc = DosOpenDevice("KBD$", &h);
        if (!c.opens) {
            EXPECT_EQ(rc, ERROR_OPEN_FAILED);
            continue;
        }
        ASSERT_EQ(rc, NO_ERROR);
        EXPECT_EQ(ShiftState(h), c.state);
        DosCloseDevice(h);
    }
}

// The two sources disagree on purpose: the LED tree says caps lock and the provider says num lock,
// so the state returned tells which of them answered.
TEST(Keyboard, RegisteredProviderComesFirst) {
    ScopedEnv noX("DISPLAY", nullptr);
    SysfsFixture fx(Files{{"class/leds/input3::capslock/brightness", "1"}});
    SetLockKeyProvider([](uint16_t* s) {
        *s = KBDSTF_NUMLOCK_ON;
        return true;
    });
    uint16_t s = 0;
    EXPECT_EQ(QueryLockKeys(&s), NO_ERROR);
    EXPECT_EQ(s, KBDSTF_NUMLOCK_ON);
    // A provider that cannot answer passes on to the next source.
    SetLockKeyProvider([](uint16_t*) { return false; });
    EXPECT_EQ(QueryLockKeys(&s), NO_ERROR);
    EXPECT_EQ(s, KBDSTF_CAPSLOCK_ON);
    // The provider is not tied to the fixture's scope; left in place, it would go on answering in
    // later tests.
    SetLockKeyProvider(nullptr);
}
