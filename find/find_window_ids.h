// SPDX-License-Identifier: MIT
// The Find window's resources: dialog, controls, menus and commands.
#pragma once
#include <cstdint>

// Gives the Find window's dialog, controls, menus and commands distinct numbers in separate
// ranges, so that a control can be looked up and a command told apart by its id alone.
constexpr uint32_t IDD_FIND = 1900;
constexpr uint32_t IDC_FINDLIST = 1901;
constexpr uint32_t IDC_FINDHEADER = 1902;
constexpr uint32_t IDC_FINDOS2WIN = 1903;
constexpr uint32_t IDC_FIND32BIT = 1904;
constexpr uint32_t IDC_FINDDOS = 1905;
constexpr uint32_t IDC_FINDOPENED = 1906;
constexpr uint32_t IDC_FINDDRIVE = 1907;
constexpr uint32_t IDC_FINDPATTERN = 1908;
constexpr uint32_t IDC_FINDLASTWRITE = 1909;
constexpr uint32_t IDC_FINDLASTACCESS = 1910;
constexpr uint32_t IDC_FINDMINSIZE = 1911;
constexpr uint32_t IDC_FINDARCHIVE = 1912;
constexpr uint32_t IDC_FINDSYSTEM = 1913;
constexpr uint32_t IDC_FINDREADONLY = 1914;
constexpr uint32_t IDC_FINDHIDDEN = 1915;
constexpr uint32_t IDC_FINDDIRECTORY = 1916;
constexpr uint32_t IDC_FINDSTATUS = 1917;
constexpr uint32_t IDC_FINDCRITERIA = 112; // group boxes
constexpr uint32_t IDC_FINDTYPES = 113;

constexpr uint32_t IDM_FINDMENU = 5800;
// The pop-up menu's own id follows the last command of the 5801 to 5815 run, so that run cannot be
// extended upwards without meeting it.
constexpr uint32_t IDM_FINDPOPUP = 5816;
constexpr uint32_t IDM_FINDSTART = 5801;
constexpr uint32_t IDM_SELECTALL = 5802;
constexpr uint32_t IDM_DESELECTALL = 5803;
constexpr uint32_t IDM_DELETESELECTED = 5804;
constexpr uint32_t IDM_VIEWSELECTED = 5805;
constexpr uint32_t IDM_EDITSELECTED = 5806;
constexpr uint32_t IDM_VIEWLINENUMBERS = 5807; // 5807 to 5813: the columns in their order
// Position 6 counted from 5807, the last of seven column commands; 5808 to 5812 have no constant
// here but belong to the columns, so no other command may take them.
constexpr uint32_t IDM_VIEWEAS = 5813;
constexpr uint32_t IDM_VIEWUPPERCASE = 5814;
constexpr uint32_t IDM_VIEWLOWERCASE = 5815;
constexpr uint32_t IDM_FINDHELP = 5820;
