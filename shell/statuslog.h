// SPDX-License-Identifier: MIT
// The status log file: one line of fixed-width columns per logged composition, a column per
// monitor shown, as wide as its row says.
#pragma once
#include <cstddef>
#include <cstdint>

#include "monitors/monitor.h"

#include "platform/errors.h"
#include "platform/fileio.h"

// Closes the current handle, moves the old log to backupPath when one is given (nullptr for
// none), creates the log anew (replacing the old, never through a link at its name), with the
// mode 0644 less the umask. A file of another user (not root) at the log's name is neither
// moved nor replaced. Files directly in StartDir are reached through the held start folder.
// Returns the new handle; 0 after showing the error (and a line on stderr that says why) when
// it cannot be created.
HFILE OpenLog(HFILE current, const char* logPath, const char* backupPath);
// True when the last log asked for could not be opened: the program's exit code then says so.
bool LogOpenFailed();
// Deletes a log file as DosDelete does (a link at its name as itself; not a directory or a
// read-only file), through the held start folder for a file directly in StartDir, as OpenLog
// reaches it.
APIRET DeleteLog(const char* os2Path);
// Closes a handle that is not 0; always 0, so that callers write h = CloseLog(h).
HFILE CloseLog(HFILE handle);
// Writes count code page 437 bytes, converted to the locale's encoding, in one write; the
// return code of the write. A line that got in only in part (a full disk) is cut off again,
// so the file ends with the last whole line.
APIRET WriteLog(HFILE handle, const char* bytes, uint32_t count);

// Appends the monitor's column to a log line (a buffer of size bytes): the separator, then its
// text padded to its log width; a longer text pushes the later columns right.
void AppendLogColumn(char* line, size_t size, const Monitor& m);
