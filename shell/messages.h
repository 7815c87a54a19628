// Every box the program shows, and the small routines many windows share. Box texts are
// code page 437 format strings; each composed text is cut to 255 characters.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/errors.h"
#include "pm/pmdef.h"

constexpr size_t BoxTextSize = 256;

extern const char* const InfoBoxTitle;    // "Attention"
extern const char* const ErrorBoxTitle;   // "Error Condition"
extern const char* const ConfirmBoxTitle; // "Korvane 2.15, by Dremmox"

void ShowMessage(HWND owner, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The system's text for rc (unless rc is 0), a blank line, then the caller's text.
void ShowError(HWND owner, APIRET rc, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// "HighErr=%hu  LowErr=%hu" from the last window system error.
void ShowPmError(HWND owner);
// The confirmation box (OK and Cancel); returns the answer, MBID_OK to go ahead.
uint32_t ConfirmBox(HWND owner, const char* format, ...) __attribute__((format(printf, 2, 3)));
// "OK to exit Korvane?"; on OK the program's windows get WM_QUIT.
uint32_t ConfirmExit(HWND owner);
// Posts msg to the process status, Fast Find and status windows that exist.
void PostToWindows(uint32_t msg);

// The texts ShowError and ShowPmError compose, for callers and tests that need them.
void ComposeErrorText(char* buffer, size_t size, APIRET rc, const char* text);
// Makes the drive and directory of an OS/2 path current ("D:" = the root of D:).
void ChangeDriveDir(const char* path);
