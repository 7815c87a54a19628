// The settings on disk: the profile korvane.ini ("RelVer", "ProgVer", "MainVer", "MainProf"
// of the application "Korvane") and the program list korvane.pgm, both in StartDir.
#pragma once
#include <cstdint>
#include <string>

constexpr const char* ProfileApp = "Korvane";
constexpr const char* ReleaseText = "2.15";
constexpr uint16_t ProgramListVersion = 3;
constexpr uint16_t SettingsVersion = 21;

// 0 normally, 1 when the profile was written by another release, 2 when there was none.
int LoadSettings();
void SaveSettings();
// Every setting back to its default (the program list stays), then saved.
void ResetSettings();

// The files' OS/2 paths in StartDir.
std::string ProfilePath();
std::string ProgramListPath();
