// SPDX-License-Identifier: MIT
// The process status window's resources: dialog, controls, menus, commands, its timer and
// the message by which its snapshot worker hands over the rows.
#pragma once
#include <cstdint>

#include "pm/pmdef.h"

constexpr uint32_t IDD_PSTAT = 1800;
constexpr uint32_t IDC_PSTATLIST = 1801;
constexpr uint32_t IDC_PSTATHEADER = 1802;
constexpr uint32_t IDM_PSTATMENU = 5700;
constexpr uint32_t IDM_PSTATPOPUP = 5720;

// Views.
constexpr uint16_t IDM_PSTATLOAD = 5709;
constexpr uint16_t IDM_PSTATSUMMARY = 5701;
constexpr uint16_t IDM_THREADS = 5702;
constexpr uint16_t IDM_MODULES = 5703; // the submenu of the three module views
constexpr uint16_t IDM_MODULEDLLS = 5704;
constexpr uint16_t IDM_MODULEDRIVERS = 5705;
constexpr uint16_t IDM_MODULEFILESYS = 5706;
constexpr uint16_t IDM_SEMAPHORES = 5707;
constexpr uint16_t IDM_SHAREDMEM = 5708;

// Other commands.
constexpr uint32_t IDM_HIDESELF = 5711;
constexpr uint32_t IDM_HIDEPATHS = 5712;
constexpr uint32_t IDM_REFRESHNOW = 5721;
constexpr uint32_t IDM_KILLPID = 5722;
constexpr uint32_t IDM_PSTATHELP = 5740;

constexpr uint32_t TID_PSTAT = 3; // the refresh timer
