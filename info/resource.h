// SPDX-License-Identifier: MIT
// The information windows' resources: their shared dialog and controls, menu bars and help
// items. The view commands live with the rows (sysinfo_rows.h, drive_rows.h).
#pragma once
#include <cstdint>

#include "pm/pmdef.h"

constexpr uint32_t IDD_INFO = 1300;
constexpr uint32_t IDC_INFOLIST = 1301;
constexpr uint32_t IDC_INFOHEADER = 1302;

constexpr uint32_t IDM_SYSINFOMENU = 5500;
constexpr uint32_t IDM_SYSINFOHELP = 5520;
constexpr uint32_t IDM_DRIVEINFOMENU = 5600;
constexpr uint32_t IDM_DRIVEINFOHELP = 5620;
