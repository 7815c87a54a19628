// SPDX-License-Identifier: MIT
// The general configuration dialog (1500): refresh rates, start-up functions, switches, the
// log options, viewer and editor, the watched queues and the spooler computer. Every change
// is made in AppState as it happens; Esc or the system menu closes it.
#pragma once
#include <cstddef>

#include "pm/pmdef.h"

uint32_t RunConfigDialog(HWND owner);

// BackupLogPath from a log path: the same directory (up to the last backslash, or none) and
// the name korvane.bak.
void BackupLogPathOf(const char* logPath, char* out, size_t size);
