// SPDX-License-Identifier: MIT
// The OS/2 services only the system information window asks for: the profile names, the
// write verification switch, the country and code page, and the machine's device counts.
//
// Each answers with the Linux fact of the same meaning: the XDG configuration directories
// (the user's and the system's settings), the locale's territory and encoding, and the
// devices sysfs and /proc list.
#pragma once
#include <cstdint>
#include <string>

#include "platform/errors.h"

// The user's and the system's profile, as OS/2 paths where a drive holds them (host paths
// otherwise): $XDG_CONFIG_HOME (else ~/.config) and the first of $XDG_CONFIG_DIRS (else
// /etc/xdg). False when the user's home is unknown.
bool PrfQueryProfile(std::string& userProfile, std::string& systemProfile);

// Write verification: Linux never reads back what it writes, so the switch is off (0).
APIRET DosQueryVerify(uint32_t* verify);

// Country code (the territory's international telephone prefix, as OS/2 numbers countries)
// and code page (the locale's encoding as an IBM code page number: UTF-8 is 1208), of the
// locale the environment names for LC_TELEPHONE and LC_CTYPE. ERROR_NOT_SUPPORTED when the
// locale names no territory (C, POSIX) or its encoding has no code page number.
struct COUNTRYINFO {
    uint32_t country = 0;
    uint32_t codepage = 0;
};
APIRET DosQueryCtryInfo(COUNTRYINFO& out);
// The IBM code page number of a codeset name ("UTF-8", "ISO-8859-1", "CP850"); 0 for none.
uint32_t CodePageOfCodeset(const std::string& codeset);

// DosDevConfig items.
constexpr uint32_t DEVINFO_PRINTER = 0;     // printers attached (parallel and USB)
constexpr uint32_t DEVINFO_RS232 = 1;       // serial ports with a UART, USB serial adapters
constexpr uint32_t DEVINFO_FLOPPY = 2;      // diskette drives
constexpr uint32_t DEVINFO_COPROCESSOR = 3; // 1 when the processor has a floating-point unit
constexpr uint32_t DEVINFO_SUBMODEL = 4;    // the processor's model number
constexpr uint32_t DEVINFO_MODEL = 5;       // the processor's family number
constexpr uint32_t DEVINFO_ADAPTER = 6;     // colour display: the window system's to answer

// One byte per item, counted under sysfsRoot and read from a /proc/cpuinfo text.
// ERROR_INVALID_PARAMETER for an unknown item, ERROR_NOT_SUPPORTED when the source does not
// tell (no cpu family on this architecture, a family above 255, the display adapter).
APIRET DevConfigFrom(const std::string& sysfsRoot, const std::string& cpuinfo, uint32_t item,
                     uint8_t* value);
// The same on the live system (SysfsRoot(), /proc/cpuinfo).
APIRET DosDevConfig(uint8_t* value, uint32_t item);
