/*
 * Passes each call on through the function pointers in the one global Seam, and gives a fixed
 * answer where a pointer is null. Painting then does nothing, a post returns false, and the last
 * error is 0.
 */
#include "shell/seam.h"

#include <cstdio>

#include "platform/codepage.h"

ShellSeam Seam;

void SeamPaint(HWND window) {
    if (Seam.PaintStatusLine)
        Seam.PaintStatusLine(window);
}

uint32_t SeamMessageBox(HWND owner, const char* text, const char* title, uint32_t style) {
    if (Seam.MessageBox)
        return Seam.MessageBox(owner, text, title, style);
    // Nobody can answer: report it and take the safe answer, which never deletes or ends.
    fprintf(stderr, "korvane: %s: %s\n", Utf8ToLocale(title).c_str(), Utf8ToLocale(text).c_str());
    return (style & MB_BUTTONMASK) == MB_OK ? MBID_OK : MBID_CANCEL;
}

bool SeamPost(HWND window, uint32_t msg, MPARAM mp1, MPARAM mp2) {
    return window && Seam.PostMsg && Seam.PostMsg(window, msg, mp1, mp2);
}

int32_t SeamSysColor(int32_t index) {
    if (Seam.QuerySysColor)
        return Seam.QuerySysColor(index);
    // White for the window background, black for every other index: ResetSettings thus gets black
    // text on white.
    return index == SYSCLR_WINDOW ? 0xFFFFFF : 0x000000;
}

uint32_t SeamLastError() {
    return Seam.GetLastError ? Seam.GetLastError() : 0;
}
