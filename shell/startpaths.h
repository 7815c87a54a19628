// SPDX-License-Identifier: MIT
// The start-up steps that need no window: the arguments, the TMP and start directories and
// the swap file.
#pragma once
#include <cstdint>

#include "platform/errors.h"

// "/D" or "-d": AllowHideSelf = 1; anything else is ignored, "/C25" among them (the old
// calibration trim: the processor load comes from the kernel's idle time).
void ParseArgument(const char* text);
// TmpDir from TMP ("C:" without it), lower-cased.
void FindTmpDir();
// StartDir: the current drive and directory, lower-cased ("c:\" at the root). Fails when the
// working directory lies on no drive.
APIRET FindStartDir();
// SwapFilePath and SwapMinFree from the rest of a "swappath=" line (nullptr when CONFIG.SYS
// has none).
void FindSwapFile(const char* swapPathLine);
