// SPDX-License-Identifier: MIT
// The Fleet window's resources: its dialog and controls, menu items, timer and help item.
#pragma once
#include <cstdint>

constexpr uint32_t IDD_FLEET = 2000;
constexpr uint32_t IDC_FLEETLIST = 2001;
constexpr uint32_t IDC_FLEETHEADER = 2002;

constexpr uint32_t IDM_FLEETREFRESHNOW = 6001;
constexpr uint32_t IDM_FLEETEVERY = 6002;      // the submenu of the refresh choices
constexpr uint32_t IDM_FLEETEVERYFIRST = 6003; // one per FleetRefreshChoices
constexpr uint32_t IDM_FLEETHELP = 6020;

constexpr uint32_t TID_FLEET = 4; // the refresh timer
