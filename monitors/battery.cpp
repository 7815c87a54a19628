// SPDX-License-Identifier: MIT
#include "monitors/battery.h"

#include "core/appstate.h"
#include "platform/devices.h"
#include "platform/power.h"

// Turns a power status query into the battery field's text and its figure. The update asks the
// device behind AppState.ApmHandle and scales the reported charge with BatteryPercent. A failed
// query closes the device and zeroes the handle, which makes later updates return at once and the
// field unavailable.
uint16_t BatteryPercent(uint8_t life, int32_t zero) {
    // The setting allows 0..90; anything outside would divide by zero or go negative.
    if (zero < 0)
        zero = 0;
    if (zero > 99)
        zero = 99;
    // Whole numbers: the truncated share, exact where a double could land just below.
    const int above = life > zero ? life - zero : 0;
    // With zero at 10, a life of 55 gives 45 * 100 / 90 = 50, and a life of 10 or less gives 0.
    const int percent = above * 100 / (100 - zero);
    return static_cast<uint16_t>(percent > 100 ? 100 : percent);
}

namespace {

// The charge while the monitor is on and ApmHandle is open; a device that stops answering is
// closed for the rest of the run (ApmHandle 0, the text empty).
void ReadBattery(const MonitorContext& context, Reading& out) {
    if (!context.on[0] || AppState.ApmHandle == 0)
        return;
    POWERSTATUS status;
    status.usParmLength = sizeof status;
    uint32_t parmLen = sizeof status;
    uint16_t result = 1;
    uint32_t dataLen = sizeof result;
    APIRET rc = DosDevIOCtl(AppState.ApmHandle, IOCTL_POWER, POWER_GETPOWERSTATUS, &status,
                            sizeof status, &parmLen, &result, sizeof result, &dataLen);
    out.figures.clear();
    if (rc != 0 || result != 0) {
        DosCloseDevice(AppState.ApmHandle);
        AppState.ApmHandle = 0;
        out.text[0] = 0;
        return;
    }
    char* text = out.text;
    if (status.usPowerFlags == 0)
        FormatText(text, SlotSize, "Bat: Off");
    else if (status.bBatteryLife == BATTERY_LIFE_UNKNOWN)
        FormatText(text, SlotSize, "Bat: ?");
    else {
        const uint16_t percent = BatteryPercent(status.bBatteryLife, AppState.Settings.BatteryZero);
        out.figures.push_back({.kind = FigureKind::BatteryPercent, .value = percent});
        FormatText(text, SlotSize, "Bat: %hu%%", percent);
    }
}

} // namespace

// Shown only while APM$ answers.
Monitor monitors::Battery{
    .key = "battery",
    .switches = {{MonBattery, "Battery Status", true}},
    .logWidth = 10,
    .refresh = MonitorRefresh::Minute,
    .read = ReadBattery,
    .available = [] { return AppState.ApmHandle != 0; },
    .figures = true,
};
