// SPDX-License-Identifier: MIT
// The settings on disk: the profile korvane.ini ("RelVer", "ProgVer", "MainVer", "MainProf"
// of the application "Korvane") and the program list korvane.pgm, both in StartDir.
#pragma once
#include <cstdint>
#include <string>

#include "platform/version.h"

constexpr const char* ProfileApp = "Korvane";
constexpr const char* ReleaseText = KORVANE_VERSION;
constexpr uint16_t ProgramListVersion = 3;
constexpr uint16_t SettingsVersion = 21;

// 0 normally, 1 when the profile was written by another release, 2 when there was none.
// Failures of the saves it makes are reported as SaveSettings reports them.
int LoadSettings();
// A save that fails (a read-only directory, a full disk, a directory or a link at the name, a
// file another user owns) is reported: a line on stderr and an error box naming the file and
// the reason, shown once the current handler has returned. The files on disk stay as they
// were. Both files are written relative to the held start folder (HoldStartFolder), with the
// mode 0600 less the umask; another user's file is not read either.
void SaveSettings();
// True when the last save failed: the program's exit code then says so.
bool SettingsSaveFailed();
// Every setting back to its default (the program list stays), then saved.
void ResetSettings();

// The files' OS/2 paths in StartDir.
std::string ProfilePath();
std::string ProgramListPath();
