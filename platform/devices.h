// SPDX-License-Identifier: MIT
// The devices KBD$ and APM$ and their DosDevIOCtl functions.
//
// KBD$ is the keyboard's lock-key state (keyboard.h), APM$ the battery and mains power
// (power.h). A device opens only when something answers for it: no lock-key source, or no
// battery, gives an error and no handle. These handles are not files: close them with
// DosCloseDevice, not DosClose.
#pragma once
#include <cstdint>
#include <string>

#include "platform/errors.h"

using HDEVICE = uint32_t; // 0 = none

// Category and function numbers the callers use.
constexpr uint32_t IOCTL_KEYBOARD = 0x04;
constexpr uint32_t KBD_GETSHIFTSTATE = 0x73;
constexpr uint32_t IOCTL_POWER = 0x0C;
constexpr uint32_t POWER_GETPOWERSTATUS = 0x60;

// "KBD$" or "APM$" (either case). ERROR_FILE_NOT_FOUND for another name, ERROR_OPEN_FAILED
// when nothing answers for the device (no lock-key source, no battery).
APIRET DosOpenDevice(const std::string& name, HDEVICE* handle);
APIRET DosCloseDevice(HDEVICE handle);

// KBD$, category 4, function 0x73: data >= 2 bytes; the first 16-bit word receives the
// shift state (0x40 Caps Lock, 0x20 Num Lock, 0x10 Scroll Lock), the next word, when room
// is given, 0. parm may be null.
// APM$, category 0x0C, function 0x60: parm is the 7-byte power status record (POWERSTATUS
// of power.h, its length field set to 7); data >= 2 bytes receives a 16-bit status, 0.
// Lengths in/out may be null. ERROR_INVALID_HANDLE, ERROR_INVALID_FUNCTION for another
// category or function, ERROR_INVALID_PARAMETER for packets too small, ERROR_NOT_READY
// when the device no longer answers (X display gone, battery removed).
APIRET DosDevIOCtl(HDEVICE handle, uint32_t category, uint32_t function, void* parm,
                   uint32_t parmMax, uint32_t* parmLen, void* data, uint32_t dataMax,
                   uint32_t* dataLen);

// The sysfs root the keyboard LEDs and the power supplies are read under: KORVANE_SYSFS when
// set, else "/sys"; SetSysfsRoot overrides both ("" returns to the default).
std::string SysfsRoot();
void SetSysfsRoot(const std::string& root);
