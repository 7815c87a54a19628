// SPDX-License-Identifier: MIT
// The start-up steps that need no window: the TMP and start directories and the swap file
// (the arguments: shell/arguments.h).
#pragma once
#include <cstdint>
#include <string>

#include "platform/errors.h"

// TmpDir from TMP ("C:" without it), lower-cased.
void FindTmpDir();
// StartDir: the current drive and directory, lower-cased ("c:\" at the root), and its folder
// held (HoldStartFolder). Fails when the working directory lies on no drive.
APIRET FindStartDir();
// Opens the folder StartDir names and holds it: the files korvane keeps there (settings,
// program list, log and its backup) are written relative to it from then on, so the folder
// renamed or swapped for a link afterwards is not followed.
APIRET HoldStartFolder();
// The held start folder's descriptor (held now from StartDir when none is yet); -1 when it
// cannot be opened.
int StartFolder();
// The host path of a name in the start folder, for messages.
std::string StartFolderPath(const std::string& name);
// When os2Path names a file directly in StartDir, its name there ("" otherwise).
std::string NameInStartFolder(const std::string& os2Path);
// SwapFilePath and SwapMinFree from the rest of a "swappath=" line (nullptr when CONFIG.SYS
// has none).
void FindSwapFile(const char* swapPathLine);
