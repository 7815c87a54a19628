// SPDX-License-Identifier: MIT
// Every box the program shows, and the small routines many windows share. Box texts are
// code page 437 format strings whose arguments say their kind (Cp437Text, HostText, a
// ScreenText or a number; see platform/codepage.h); each composed text is cut to 255
// characters.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/codepage.h"
#include "platform/errors.h"
#include "pm/pmdef.h"

constexpr size_t BoxTextSize = 256;

extern const char* const InfoBoxTitle;    // "Attention"
extern const char* const ErrorBoxTitle;   // "Error Condition"
extern const char* const ConfirmBoxTitle; // "Korvane 2.15, by Dremmox"

void ShowMessageText(HWND owner, const ScreenText& text);
// The system's text for rc (unless rc is 0), a blank line, then the caller's text.
void ShowErrorText(HWND owner, APIRET rc, const ScreenText& text);
// The confirmation box (OK and Cancel); returns the answer, MBID_OK to go ahead.
uint32_t ConfirmBoxText(HWND owner, const ScreenText& text);

template <class... A> void ShowMessage(HWND owner, const char* format, const A&... args) {
    ShowMessageText(owner, FormatScreenText(format, args...));
}
template <class... A> void ShowError(HWND owner, APIRET rc, const char* format, const A&... args) {
    ShowErrorText(owner, rc, FormatScreenText(format, args...));
}
template <class... A> uint32_t ConfirmBox(HWND owner, const char* format, const A&... args) {
    return ConfirmBoxText(owner, FormatScreenText(format, args...));
}
// "HighErr=%hu  LowErr=%hu" from the last window system error.
void ShowPmError(HWND owner);
// "OK to exit Korvane?"; on OK the program's windows get WM_QUIT.
uint32_t ConfirmExit(HWND owner);
// Posts msg to the process status, Fast Find and status windows that exist.
void PostToWindows(uint32_t msg);

// The text ShowError shows (UTF-8): the system's text for rc, then the caller's.
ScreenText ErrorBoxText(APIRET rc, const ScreenText& text);
// The same into a buffer, at most size - 1 bytes, never a character cut in half; text is UTF-8.
void ComposeErrorText(char* buffer, size_t size, APIRET rc, const char* text);
// Makes the drive and directory of an OS/2 path current ("D:" = the root of D:).
void ChangeDriveDir(const char* path);
