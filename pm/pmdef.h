// SPDX-License-Identifier: MIT
// The Presentation Manager's handles, messages and constants as this program uses them.
// No Qt here: the composition and log code of the shell include this header and run without a
// display. The numbers of the system's own messages are ours; they lie between QEvent::User
// and the program's own messages (0x1001 upward), so every message is a QEvent type.
#pragma once
#include <cstdint>

using HWND = uintptr_t; // 0 = none
using HAB = uintptr_t;
using HMQ = uintptr_t;
using MPARAM = uintptr_t;
using MRESULT = uintptr_t;

constexpr HWND HWND_DESKTOP = 1;
constexpr HWND HWND_OBJECT = 2;
constexpr HWND HWND_TOP = 3;

// System messages.
constexpr uint32_t WM_SYSTEM_FIRST = 0x0800;
constexpr uint32_t WM_CREATE = 0x0801;
constexpr uint32_t WM_DESTROY = 0x0802;
constexpr uint32_t WM_MOVE = 0x0806;
constexpr uint32_t WM_SIZE = 0x0807;
constexpr uint32_t WM_COMMAND = 0x0820;
constexpr uint32_t WM_PAINT = 0x0823;
constexpr uint32_t WM_TIMER = 0x0824;
constexpr uint32_t WM_CLOSE = 0x0829;
constexpr uint32_t WM_QUIT = 0x082A;
constexpr uint32_t WM_PRESPARAMCHANGED = 0x082F;
constexpr uint32_t WM_MOUSEMOVE = 0x0870;
constexpr uint32_t WM_CHORD = 0x0880;
constexpr uint32_t WM_BUTTON1CLICK = 0x0881;
constexpr uint32_t WM_BUTTON2CLICK = 0x0882;
constexpr uint32_t WM_SYSTEM_LAST = 0x0FFF;

// The first number of the program's own messages (UM_STARTLOG and its siblings).
constexpr uint32_t WM_USER = 0x1000;

// Presentation parameters.
constexpr uint32_t PP_FOREGROUNDCOLOR = 1;
constexpr uint32_t PP_BACKGROUNDCOLOR = 3;
constexpr uint32_t PP_FONTNAMESIZE = 15;

// System colours (WinQuerySysColor).
constexpr int32_t SYSCLR_WINDOW = -22;
constexpr int32_t SYSCLR_WINDOWTEXT = -24;

// System values (WinQuerySysValue).
constexpr int32_t SV_CXSCREEN = 20;
constexpr int32_t SV_CYSCREEN = 21;

// Message box styles and answers.
constexpr uint32_t MB_OK = 0x0000;
constexpr uint32_t MB_OKCANCEL = 0x0001;
constexpr uint32_t MB_RETRYCANCEL = 0x0002;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x0003;
constexpr uint32_t MB_YESNO = 0x0004;
constexpr uint32_t MB_YESNOCANCEL = 0x0005;
constexpr uint32_t MB_CANCEL = 0x0006;
constexpr uint32_t MB_ENTER = 0x0007;
constexpr uint32_t MB_ENTERCANCEL = 0x0008;
constexpr uint32_t MB_BUTTONMASK = 0x000F;
constexpr uint32_t MB_NOICON = 0x0000;
constexpr uint32_t MB_QUERY = 0x0010;
constexpr uint32_t MB_WARNING = 0x0020;
constexpr uint32_t MB_INFORMATION = 0x0030;
constexpr uint32_t MB_ERROR = 0x0040;
constexpr uint32_t MB_ICONMASK = 0x00F0;

constexpr uint32_t MBID_OK = 1;
constexpr uint32_t MBID_CANCEL = 2;
constexpr uint32_t MBID_ABORT = 3;
constexpr uint32_t MBID_RETRY = 4;
constexpr uint32_t MBID_IGNORE = 5;
constexpr uint32_t MBID_YES = 6;
constexpr uint32_t MBID_NO = 7;
constexpr uint32_t MBID_ENTER = 9;
constexpr uint32_t MBID_ERROR = 0xFFFF;

constexpr uint32_t DID_OK = 1;
constexpr uint32_t DID_CANCEL = 2;
constexpr uint32_t DID_ERROR = 0xFFFF;

// Window position flags (the fl field of an SWP).
constexpr uint32_t SWP_SIZE = 0x0001;
constexpr uint32_t SWP_MOVE = 0x0002;
constexpr uint32_t SWP_ZORDER = 0x0004;
constexpr uint32_t SWP_SHOW = 0x0008;
constexpr uint32_t SWP_HIDE = 0x0010;
constexpr uint32_t SWP_ACTIVATE = 0x0080;
constexpr uint32_t SWP_MINIMIZE = 0x0400;
constexpr uint32_t SWP_MAXIMIZE = 0x0800;
constexpr uint32_t SWP_RESTORE = 0x1000;

// Frame creation flags.
constexpr uint32_t FCF_TITLEBAR = 0x00000001;
constexpr uint32_t FCF_SYSMENU = 0x00000002;
constexpr uint32_t FCF_MENU = 0x00000004;
constexpr uint32_t FCF_SIZEBORDER = 0x00000008;
constexpr uint32_t FCF_MINBUTTON = 0x00000010;
constexpr uint32_t FCF_MAXBUTTON = 0x00000020;
constexpr uint32_t FCF_BORDER = 0x00000200;
constexpr uint32_t FCF_TASKLIST = 0x00000800;
constexpr uint32_t FCF_NOBYTEALIGN = 0x00001000;
constexpr uint32_t FCF_ICON = 0x00004000;
constexpr uint32_t FCF_ACCELTABLE = 0x00008000;

// Menu item styles and attributes.
constexpr uint32_t MIS_TEXT = 0x0001;
constexpr uint32_t MIS_BITMAP = 0x0002;
constexpr uint32_t MIS_SEPARATOR = 0x0004;
constexpr uint32_t MIS_SUBMENU = 0x0010;
constexpr uint32_t MIA_CHECKED = 0x2000;
constexpr uint32_t MIA_DISABLED = 0x4000;

// The last-error word: severity in the high 16 bits, the error code in the low 16.
constexpr uint32_t SEVERITY_WARNING = 2;
constexpr uint32_t SEVERITY_ERROR = 4;
