/*
 * Composes the program's message boxes and carries out a few actions that windows share. The box
 * functions format into a fixed local buffer and pass it to SeamMessageBox, differing in title,
 * buttons and icon. Errors go through ComposeErrorText first, which puts the system's text ahead
 * of the caller's. ConfirmExit builds on ConfirmBox and PostToWindows to end the program.
 */
#include "shell/messages.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/harderror.h"
#include "platform/paths.h"
#include "shell/appstate.h"
#include "shell/seam.h"

const char* const InfoBoxTitle = "Attention";
const char* const ErrorBoxTitle = "Error Condition";
const char* const ConfirmBoxTitle = "Korvane 2.15, by Dremmox";

namespace {

void Compose(char* buffer, size_t size, const char* format, va_list args) {
    memset(buffer, 0, size);
    vsnprintf(buffer, size, format, args);
}

} // namespace

void ShowMessage(HWND owner, const char* format, ...) {
    char text[BoxTextSize];
    va_list args;
    va_start(args, format);
    Compose(text, sizeof text, format, args);
    va_end(args);
    SeamMessageBox(owner, text, InfoBoxTitle, MB_OK | MB_INFORMATION);
}

// With rc 0 the result is just text. With rc 5 and no system text for it, the result is "Error
// 5!", a blank line, then text.
void ComposeErrorText(char* buffer, size_t size, APIRET rc, const char* text) {
    if (size == 0)
        return;
    memset(buffer, 0, size);
    if (rc != 0) {
        // Hard-error popups are held off only while the system's text is looked up.
        DosError(FERR_DISABLEHARDERR);
        const char* system = SystemErrorText(rc);
        DosError(FERR_ENABLEHARDERR);
        if (system)
            CopyText(buffer, size, system);
        else
            FormatText(buffer, size, "Error %lu!", static_cast<unsigned long>(rc));
        AppendText(buffer, size, "\n\n");
    }
    // Passed as an argument, not as the format, so a percent sign in the caller's finished text
    // stays literal.
    AppendText(buffer, size, "%s", text);
}

void ShowError(HWND owner, APIRET rc, const char* format, ...) {
    char caller[BoxTextSize];
    va_list args;
    va_start(args, format);
    Compose(caller, sizeof caller, format, args);
    va_end(args);
    char text[BoxTextSize];
    ComposeErrorText(text, sizeof text, rc, caller);
    SeamMessageBox(owner, text, ErrorBoxTitle, MB_OK | MB_ERROR);
}

void ShowPmError(HWND owner) {
    uint32_t e = SeamLastError();
    // The high and low 16 bits are shown apart: 0x00081001 gives HighErr=8 LowErr=4097.
    ShowMessage(owner, "HighErr=%hu  LowErr=%hu", static_cast<unsigned short>(e >> 16),
                static_cast<unsigned short>(e & 0xFFFF));
}

uint32_t ConfirmBox(HWND owner, const char* format, ...) {
    char text[BoxTextSize];
    va_list args;
    va_start(args, format);
    Compose(text, sizeof text, format, args);
    va_end(args);
    return SeamMessageBox(owner, text, ConfirmBoxTitle, MB_OKCANCEL | MB_QUERY);
}

uint32_t ConfirmExit(HWND owner) {
    uint32_t answer = ConfirmBox(owner, "%s", "OK to exit Korvane?\n\n");
    if (answer == MBID_OK)
        PostToWindows(WM_QUIT);
    return answer;
}

void PostToWindows(uint32_t msg) {
    // A handle of 0 means the window does not exist and is skipped; the status window comes last.
    for (HWND w : {HWND(AppState.HwndPStat.load()), HWND(AppState.HwndFind.load()),
                   HWND(AppState.HwndStatus)})
        if (w)
            SeamPost(w, msg, 0, 0);
}

void ChangeDriveDir(const char* path) {
    if (!path || !*path)
        return;
    // Upper case comes first because the drive number is reckoned from 'A': "d:\work" selects
    // drive 4, then directory "\WORK". A path without a drive leaves the current drive alone.
    std::string copy(path);
    for (char& c : copy)
        c = char(toupper(static_cast<unsigned char>(c)));
    size_t at = 0;
    if (copy.size() >= 2 && copy[1] == ':') {
        DosSetDefaultDisk(uint32_t(copy[0] - 'A' + 1));
        at = 2;
    }
    DosSetCurrentDir(at < copy.size() ? copy.substr(at) : std::string("\\"));
}
