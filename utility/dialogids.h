// SPDX-License-Identifier: MIT
// Resource ids of the small utility dialogs.
#pragma once
#include <cstdint>

constexpr uint32_t IDD_DRIVELIST = 1200;
constexpr uint32_t IDL_DRIVELIST = 1201;

constexpr uint32_t IDD_COLOR = 1600;
constexpr uint32_t IDS_RED = 1601;
constexpr uint32_t IDS_GREEN = 1602;
constexpr uint32_t IDS_BLUE = 1603;
constexpr uint32_t IDE_RED = 1604;
constexpr uint32_t IDE_GREEN = 1605;
constexpr uint32_t IDE_BLUE = 1606;
constexpr uint32_t IDT_SAMPLE = 1607;

constexpr uint32_t IDD_DATETIME = 2000;
constexpr uint32_t IDB_SETDATETIME = 2001;
constexpr uint32_t IDS_MONTH = 2002;
constexpr uint32_t IDS_DAY = 2003;
constexpr uint32_t IDS_YEAR = 2004;
constexpr uint32_t IDS_HOURS = 2005;
constexpr uint32_t IDS_MINUTES = 2006;
constexpr uint32_t IDS_SECONDS = 2007;

// The drive list's answer when nothing was chosen.
constexpr uint32_t NoDriveChosen = 255;
