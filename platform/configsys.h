// SPDX-License-Identifier: MIT
// CONFIG.SYS: the boot drive's own config.sys when there is one, else a text composed from the
// live system, and the swap file that text names.
//
// The composed text has a "SWAPPATH=" line for the system's swap space (the drive and
// directory of the first swap file, the boot drive's root for a swap partition) and a
// "DEVICE=" line naming THESEUS2.SYS when the Theseus0 library is installed (FindModuleFile of
// modules.h: KORVANE_THESEUS, the private folder LIBDIR/korvane). Lines end in
// "\n" alone.
#pragma once
#include <cstdint>
#include <string>

#include "platform/errors.h"
#include "platform/fileinfo.h"
#include "platform/sysinfo.h"

// The CONFIG.SYS text: "<boot drive>:\config.sys" (found without regard to case) when it
// exists and can be read, else ComposeConfigSys(). Always NO_ERROR unless the boot drive's
// file exists and cannot be read (its error is returned and text is the composed one).
APIRET QueryConfigSysText(std::string& text);
// The text composed from the live system (no file is read but /proc and the module search).
std::string ComposeConfigSys();
// The same from given swap figures and Theseus0 library ("" = not installed).
std::string ComposeConfigSysFrom(const SwapFigures& swap, const std::string& theseusFile);

// The OS/2 path of the swap file the composed SWAPPATH line leads to ("C:\SWAPPER.DAT"),
// upper-cased, or "" when the system has no swap space.
std::string ComposedSwapFilePath();
std::string SwapFilePathFor(const SwapFigures& swap);
// The swap file a configuration without SWAPPATH names; the composed text has no SWAPPATH
// line exactly when the system has no swap space.
constexpr const char* DefaultSwapFilePath = "C:\\OS2\\SYSTEM\\SWAPPER.DAT";
// DosQueryPathInfo for the swap file: a path equal (without regard to case) to
// ComposedSwapFilePath() answers with size = the swap space in use, allocated size = the
// swap space's total, attributes hidden and system, created when the swap file was
// last changed (boot time for a partition), written and read now. Without swap space,
// DefaultSwapFilePath answers the same way with sizes 0 (no swap is none in use), unless a
// real file of that name exists. Any other path is DosQueryPathInfo's. Only FIL_STANDARD for
// the swap's own answer.
APIRET QuerySwapFileInfo(const std::string& os2Path, uint32_t level, FileStatus& out);
