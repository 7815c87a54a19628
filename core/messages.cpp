// SPDX-License-Identifier: MIT
#include "core/messages.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/appstate.h"
#include "core/seam.h"
#include "platform/paths.h"
#include "platform/version.h"

const char* const InfoBoxTitle = "Attention";
const char* const ErrorBoxTitle = "Error Condition";
const char* const ConfirmBoxTitle = "Korvane " KORVANE_VERSION ", by Dremmox";

namespace {

// Takes the text by value, so the cut leaves the caller's copy whole.
uint32_t Show(HWND owner, ScreenText text, const char* title, uint32_t style) {
    CutScreenText(text.utf8, BoxTextSize - 1);
    return SeamMessageBox(owner, text.utf8.c_str(), Cp437ToUtf8(title).c_str(), style);
}

} // namespace

void ShowMessageText(HWND owner, const ScreenText& text) {
    Show(owner, text, InfoBoxTitle, MB_OK | MB_INFORMATION);
}

ScreenText ErrorBoxText(APIRET rc, const ScreenText& text) {
    ScreenText caller = text;
    // Only the caller's part is cut here; the system text comes on top, and Show cuts the sum once
    // more.
    CutScreenText(caller.utf8, BoxTextSize - 1);
    if (rc == 0)
        return caller;
    const char* system = SystemErrorText(rc);
    ScreenText out = system ? FormatScreenText("%s\n\n", Cp437Text(system))
                            : FormatScreenText("Error %lu!\n\n", static_cast<unsigned long>(rc));
    out.utf8 += caller.utf8;
    return out;
}

void ComposeErrorText(char* buffer, size_t size, APIRET rc, const char* text) {
    if (size == 0)
        return;
    ScreenText composed = ErrorBoxText(rc, ScreenText{text ? text : ""});
    const std::string& t = composed.utf8;
    size_t n = Utf8CutPoint(t, size - 1);
    // Clearing the whole buffer also supplies the terminator, as n is at most size - 1.
    memset(buffer, 0, size);
    memcpy(buffer, t.data(), n);
}

void ShowErrorText(HWND owner, APIRET rc, const ScreenText& text) {
    Show(owner, ErrorBoxText(rc, text), ErrorBoxTitle, MB_OK | MB_ERROR);
}

void ShowPmError(HWND owner) {
    // The error packs two halves: 0x00081001 shows as HighErr=8 LowErr=4097.
    uint32_t e = SeamLastError();
    ShowMessage(owner, "HighErr=%hu  LowErr=%hu", static_cast<unsigned short>(e >> 16),
                static_cast<unsigned short>(e & 0xFFFF));
}

uint32_t ConfirmBoxText(HWND owner, const ScreenText& text) {
    return Show(owner, text, ConfirmBoxTitle, MB_OKCANCEL | MB_QUERY);
}

uint32_t ConfirmExit(HWND owner) {
    uint32_t answer = ConfirmBox(owner, "OK to exit Korvane?\n\n");
    if (answer == MBID_OK)
        PostToWindows(WM_QUIT);
    return answer;
}

void PostToWindows(uint32_t msg) {
    for (HWND w : {HWND(AppState.HwndPStat), HWND(AppState.HwndFind), HWND(AppState.HwndFleet),
                   HWND(AppState.HwndStatus)})
        if (w)
            SeamPost(w, msg, 0, 0);
}

void ChangeDriveDir(const char* path) {
    if (!path || !*path)
        return;
    std::string copy(path);
    // The cast matters: toupper is undefined for negative char values. Upper case also makes the
    // drive arithmetic below work, "d:" giving 4.
    for (char& c : copy)
        c = char(toupper(static_cast<unsigned char>(c)));
    size_t at = 0;
    if (copy.size() >= 2 && copy[1] == ':') {
        DosSetDefaultDisk(uint32_t(copy[0] - 'A' + 1));
        at = 2;
    }
    // The drive is switched first because the path passed here no longer names it.
    DosSetCurrentDir(at < copy.size() ? copy.substr(at) : std::string("\\"));
}
