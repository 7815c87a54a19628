// SPDX-License-Identifier: MIT
// The ids of the options dialog's menu bar and of the shell's dialogs and their controls.
#pragma once
#include <cstdint>

// Menu 5200.
constexpr uint32_t IDM_SYSTEM = 5200;
constexpr uint32_t IDM_SYSINFO = 5201;
constexpr uint32_t IDM_SYSLEVEL = 5202;
constexpr uint32_t IDM_SETDATETIME = 5203;
constexpr uint32_t IDM_MOUSEPOINTER = 5204;
constexpr uint32_t IDM_MOUSECHANGE = 5205;
constexpr uint32_t IDM_MOUSERESET = 5206;
constexpr uint32_t IDM_WAITPOINTER = 5207;
constexpr uint32_t IDM_WAITCHANGE = 5208;
constexpr uint32_t IDM_WAITRESET = 5209;
constexpr uint32_t IDM_ICONEDITOR = 5210;
constexpr uint32_t IDM_SETTINGS = 5220;
constexpr uint32_t IDM_CHANGESETTINGS = 5222;
constexpr uint32_t IDM_GENERALCONFIG = 5224;
constexpr uint32_t IDM_STATUSFONT = 5225;
constexpr uint32_t IDM_STATUSCOLORS = 5226;
constexpr uint32_t IDM_FOREGROUND = 5227;
constexpr uint32_t IDM_BACKGROUND = 5228;
constexpr uint32_t IDM_PROPAGATE = 5229;
constexpr uint32_t IDM_LISTFONT = 5230;
constexpr uint32_t IDM_HELP = 5240;
constexpr uint32_t IDM_UTILITY = 5301;
// Of the pop-up menu and the Utility menu.
constexpr uint32_t IDM_FLEET = 5328;

// Product information dialog.
constexpr uint32_t IDD_PRODINFO = 1000;
constexpr uint32_t IDB_PRODINFOHELP = 1001;
constexpr uint32_t IDI_PRODINFO = 4901;

// Options dialog 1100.
constexpr uint32_t IDD_OPTIONS = 1100;
constexpr uint32_t IDL_MONITORS = 1101;
constexpr uint32_t IDC_THESEUSRAM = 1102;
constexpr uint32_t IDC_THESEUSSWAP = 1103;
constexpr uint32_t IDC_CPUGRAPH = 1104;
constexpr uint32_t IDC_RAMGRAPH = 1105;
constexpr uint32_t IDT_HINT = 1003;
constexpr uint32_t IDI_OPTIONS = 4900;

// General configuration dialog 1500.
constexpr uint32_t IDD_CONFIG = 1500;
// Ids 1501 to 1506 are spin buttons for the refresh rates. Each needs a row in the Spins table of
// configdlg.cpp, which supplies its limits and the setting it writes.
constexpr uint32_t IDS_RAMREFRESH = 1501;
constexpr uint32_t IDS_SWAPREFRESH = 1502;
constexpr uint32_t IDS_PROCESSREFRESH = 1503;
constexpr uint32_t IDS_DRIVESREFRESH = 1504;
constexpr uint32_t IDS_PSTATREFRESH = 1505;
constexpr uint32_t IDS_QUEUEREFRESH = 1506;
// A check box is stored through its row in Checks, while InitDialog sets its first state by id, so
// a new one needs both.
constexpr uint32_t IDC_STARTPSTAT = 1507;
constexpr uint32_t IDC_STARTLOGGING = 1508;
constexpr uint32_t IDC_QUARTERALARM = 1509;
constexpr uint32_t IDC_IDLEFINDS = 1510;
constexpr uint32_t IDC_AUTOSAVE = 1511;
constexpr uint32_t IDC_FLOPPIES = 1512;
constexpr uint32_t IDS_LOGFREQUENCY = 1513;
constexpr uint32_t IDS_LOGDURATION = 1514;
// TextSetting maps an entry field's id to the settings array behind it; an entry id without a case
// there is not stored.
constexpr uint32_t IDE_LOGPATH = 1515;
constexpr uint32_t IDC_NOTIFY = 1516;
constexpr uint32_t IDC_BACKUPLOG = 1517;
// The two colour buttons are handled in ConfigDlg::Command, not through the Checks table.
constexpr uint32_t IDB_LOGFG = 1518;
constexpr uint32_t IDB_LOGBG = 1519;
constexpr uint32_t IDE_VIEWER = 1520;
constexpr uint32_t IDE_EDITOR = 1521;
constexpr uint32_t IDE_QUEUE1 = 1522;
constexpr uint32_t IDE_QUEUE2 = 1523;
constexpr uint32_t IDS_SPOOLREFRESH = 1524;
constexpr uint32_t IDE_COMPUTER = 1525;
constexpr uint32_t IDC_TOTALQUEUES = 1526;
constexpr uint32_t IDS_BATTERYZERO = 1527;
// The dialog's other frames have id 0; this one needs its own so that the constructor can find it
// and restack it.
constexpr uint32_t IDG_BATTERY = 1528;

// The entry fields' text limit, one less than the settings' 181-byte arrays.
constexpr int SettingTextLimit = 180;
// "Log Duration (min):" at this value means logging never stops on its own.
constexpr int32_t LogForever = 1440;
