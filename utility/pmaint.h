// SPDX-License-Identifier: MIT
// The Program Maintenance dialog (2100): the user adds, edits, deletes and runs the entries of
// the program list. Every edit goes into the list as it is typed, so closing keeps it.
#pragma once
#include <cstdint>

#include "pm/pmdef.h"

constexpr uint32_t IDD_PROGRAMMAINT = 2100;
constexpr uint32_t IDL_PROGRAMS = 2101;
constexpr uint32_t IDE_PROGRAMTITLE = 2102;
constexpr uint32_t IDE_PROGRAMPATH = 2103;
constexpr uint32_t IDE_PROGRAMWORKDIR = 2104;
constexpr uint32_t IDE_PROGRAMPARAMS = 2105;
constexpr uint32_t IDB_SESSIONDEFAULT = 2106;
constexpr uint32_t IDB_SESSIONOS2FULL = 2108;
constexpr uint32_t IDB_SESSIONOS2WIN = 2109;
constexpr uint32_t IDB_SESSIONPM = 2110;
constexpr uint32_t IDB_SESSIONDOSFULL = 2111;
constexpr uint32_t IDB_SESSIONDOSWIN = 2112;
constexpr uint32_t IDB_STARTMINIMIZED = 2113;
constexpr uint32_t IDB_SHOWEXISTING = 2114;
constexpr uint32_t IDB_FINDPROGRAM = 2115;

constexpr uint32_t IDM_PMAINTBAR = 5900;
constexpr uint32_t IDM_PMAINTPOPUP = 5901;
constexpr uint32_t IDM_PMAINTACTION = 5902;
constexpr uint32_t IDM_RUNPROGRAM = 5903;
constexpr uint32_t IDM_ADDPROGRAM = 5904;
constexpr uint32_t IDM_DELETEPROGRAM = 5905;
constexpr uint32_t IDM_PMAINTHELP = 5906;

// Runs the dialog modally; DID_CANCEL when it is closed, DID_ERROR when it cannot be shown.
uint32_t ProgramMaintenanceDialog(HWND owner);
