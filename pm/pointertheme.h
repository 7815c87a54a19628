// SPDX-License-Identifier: MIT
// A replaced system pointer made lasting for the user's X session the standard way: an
// Xcursor theme "korvane" in ~/.icons/korvane/ (a folder every libXcursor searches) holding
// the replaced pointers under their cursor names, selected as the user's default theme by the
// Inherits line of ~/.icons/default/index.theme. The korvane theme inherits the theme that was
// the default before (the user's, else the system's), so every other pointer stays as it was.
// Programs started from then on take it; removing the last replaced pointer puts the earlier
// default back (a link as a link).
//
// Every file is written beside its final name and renamed into place, through directory
// descriptors opened without following links.
#pragma once
#include <string>

enum class ThemePointer { Arrow, Wait };

// Writes the pointer's cursor files (Xcursor bytes) and selects the theme.
bool SaveThemePointer(ThemePointer which, const std::string& xcursorBytes, std::string* error);
// Removes the pointer's files; with none left, the earlier default theme comes back.
bool RemoveThemePointer(ThemePointer which, std::string* error);
// The cursor names a pointer goes by in cursor themes.
const char* const* ThemePointerNames(ThemePointer which);
