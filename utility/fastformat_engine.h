// SPDX-License-Identifier: MIT
// Fast format: empties the diskette in drive A: or B: without formatting it, and optionally
// writes a new volume label. The dialog (1700) calls FastFormat and shows what it reports.
//
// The erase is the platform's directory walker (openat/unlinkat on directory handles), never
// on paths and never through the process's current directory: a symbolic link is removed as itself
// and never followed, a directory that is a mount point of another file system is neither entered
// nor removed, and nothing outside the drive's tree is touched.
#pragma once
#include <functional>

#include "platform/errors.h"

// The status texts, in the order a run shows them.
extern const char* const FormatStatusReading;    // "Reading volume..."
extern const char* const FormatStatusDriveError; // "Drive error."
extern const char* const FormatStatusErasing;    // "Fast Formatting..."
extern const char* const FormatStatusLabel;      // "Writing label."
extern const char* const FormatStatusDone;       // "Completed successfully."

constexpr unsigned FormatLabelMax = 11;

struct FastFormatReport {
    std::function<void(const char* text)> Status;           // static 1704
    std::function<void(APIRET rc, const char* text)> Error; // the error box (ShowError)
};

// Runs fast format on drive 'A' or 'B' (either case) as the drive map gives it. A label longer
// than 11 characters is cut to 11; an empty one keeps the label. Returns NO_ERROR when the run
// ended with "Completed successfully." (a label that could not be written is reported through
// Error, then the run completes); ERROR_INVALID_DRIVE for any other letter, or the volume
// check's code, after "Drive error.".
APIRET FastFormat(char drive, const char* label, const FastFormatReport& report);
