// SPDX-License-Identifier: MIT
// APM$: battery and mains power from SysfsRoot()/class/power_supply.
//
// Batteries are the supplies of type "Battery" that power the system (scope other than
// "Device": a wireless mouse's battery is not the machine's). Several batteries read as one:
// energy (or charge) now / full over all of them, else the mean of their capacity.
#pragma once
#include <cstdint>

#include "platform/errors.h"

constexpr uint8_t AC_LINE_OFFLINE = 0;
constexpr uint8_t AC_LINE_ONLINE = 1;
constexpr uint8_t AC_LINE_UNKNOWN = 255;

constexpr uint8_t BATTERY_HIGH = 0;
constexpr uint8_t BATTERY_LOW = 1;
constexpr uint8_t BATTERY_CRITICAL = 2;
constexpr uint8_t BATTERY_CHARGING = 3;
constexpr uint8_t BATTERY_UNKNOWN = 255;

constexpr uint8_t BATTERY_LIFE_UNKNOWN = 255;

#pragma pack(push, 1)
// The 7-byte parameter packet of category 0x0C, function 0x60.
struct POWERSTATUS {
    uint16_t usParmLength = 7;
    uint16_t usPowerFlags = 0; // 1: power management answers (there is a battery)
    uint8_t bACStatus = AC_LINE_UNKNOWN;
    uint8_t bBatteryStatus = BATTERY_UNKNOWN;
    uint8_t bBatteryLife = BATTERY_LIFE_UNKNOWN; // percent, 255 = no reading
};
#pragma pack(pop)
static_assert(sizeof(POWERSTATUS) == 7);

// True when a battery powers the system (what APM$ needs to open).
bool BatteryPresent();
// ERROR_NOT_READY when no battery is present.
APIRET QueryPowerStatus(POWERSTATUS& out);
