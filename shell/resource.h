// SPDX-License-Identifier: MIT
// The status line's resource ids, timers and command ids, as the resource script has them.
// The window messages other windows share are in core/messageids.h.
#pragma once
#include <cstdint>

#include "core/messageids.h"
#include "pm/pmdef.h"

// Resources.
constexpr uint32_t ID_FRAME = 1; // icon and accelerator table of the frame
constexpr uint32_t ID_STATUSPOINTER = 9900;
constexpr uint32_t ID_POPUPBITMAP = 9902;
constexpr uint32_t ID_POPUPMENU = 5100;
constexpr uint32_t ID_OPTIONSDLG = 1100;

// Status window timers.
constexpr uint32_t TID_SECOND = 1;
constexpr uint32_t TID_MINUTE = 2;
constexpr uint32_t SecondTimerMs = 1000;

// Commands. IDM_REFRESH, which another window sends too, is in core/messageids.h.
constexpr uint32_t IDM_HIDECONTROLS = 5000;
constexpr uint32_t IDM_PRODUCTINFO = 5001;
constexpr uint32_t IDM_PICTURE = 5101;
constexpr uint32_t IDM_MINIMIZEALL = 1110;
constexpr uint32_t IDM_RESTOREALL = 1111;
constexpr uint32_t IDM_SUSPEND = 1112;
constexpr uint32_t IDM_LOCKUP = 5302;
constexpr uint32_t IDM_SLEEP = 5303;
constexpr uint32_t IDM_DRIVES = 5304;
constexpr uint32_t IDM_DRIVEMONITOR = 5305;
constexpr uint32_t IDM_DRIVE1 = 5306;
constexpr uint32_t IDM_DRIVE2 = 5307;
constexpr uint32_t IDM_DRIVE3 = 5308;
constexpr uint32_t IDM_DRIVEINFO = 5309;
constexpr uint32_t IDM_CHECKDISK = 5310;
constexpr uint32_t IDM_FORMATDISK = 5311;
constexpr uint32_t IDM_FASTFORMAT = 5312;
constexpr uint32_t IDM_FASTFIND = 5313;
constexpr uint32_t IDM_SPOOLER = 5314;
constexpr uint32_t IDM_PURGEALL = 5318;
constexpr uint32_t IDM_RELEASEALL = 5319;
constexpr uint32_t IDM_HOLDALL = 5320;
constexpr uint32_t IDM_PSTAT = 5321;
constexpr uint32_t IDM_LOGGER = 5322;
constexpr uint32_t IDM_STARTLOG = 5323;
constexpr uint32_t IDM_VIEWLOG = 5324;
constexpr uint32_t IDM_VIEWBACKUP = 5325;
constexpr uint32_t IDM_DELETELOGS = 5326;
constexpr uint32_t IDM_PROGRAMS = 5350;
constexpr uint32_t IDM_PROGRAMMAINT = 5351;
constexpr uint32_t IDM_PROGRAMFIRST = 5352;
constexpr uint32_t IDM_PROGRAMLAST = 5381;
constexpr uint32_t IDM_SAVESETTINGS = 5221;
constexpr uint32_t IDM_RESETSETTINGS = 5223;
constexpr uint32_t IDM_EXIT = 5231;
constexpr uint32_t IDM_HELPINDEX = 5241;
constexpr uint32_t IDM_GENERALHELP = 5242;
