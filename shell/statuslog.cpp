#include "shell/statuslog.h"

#include <cstdio>
#include <string>

#include "platform/codepage.h"
#include "platform/fileinfo.h"
#include "platform/paths.h"
#include "shell/messages.h"

namespace {

// Moves a file to another name in the same way DosMove would; the result is not needed.
void MoveFile(const char* from, const char* to) {
    std::string hostFrom, hostTo;
    if (ResolveOs2Path(from, hostFrom) == NO_ERROR && ResolveOs2Path(to, hostTo) == NO_ERROR)
        rename(hostFrom.c_str(), hostTo.c_str());
}

} // namespace

HFILE OpenLog(HFILE current, const char* logPath, const char* backupPath) {
    CloseLog(current);
    if (backupPath) {
        DosDelete(backupPath);
        MoveFile(logPath, backupPath);
    }
    HFILE h = 0;
    uint32_t action = 0;
    APIRET rc = DosOpen(logPath, &h, &action, 0, FILE_NORMAL,
                        OPEN_ACTION_CREATE_IF_NEW | OPEN_ACTION_REPLACE_IF_EXISTS,
                        OPEN_SHARE_DENYWRITE | OPEN_ACCESS_WRITEONLY);
    if (rc != NO_ERROR) {
        ShowError(HWND_DESKTOP, rc, "Opening log file:\n%s", HostText(logPath));
        return 0;
    }
    return h;
}

HFILE CloseLog(HFILE handle) {
    if (handle != 0)
        DosClose(handle);
    return 0;
}

APIRET WriteLog(HFILE handle, const char* bytes, uint32_t count) {
    // A log line is at most 259 bytes; each becomes at most 4 bytes of the locale's encoding.
    char text[260 * 4 + 1];
    size_t n = Cp437ToLocale(bytes, count, text, sizeof text);
    uint32_t written = 0;
    return DosWrite(handle, text, uint32_t(n), &written);
}
