// SPDX-License-Identifier: MIT
#include "shell/startpaths.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/appstate.h"
#include "platform/drives.h"
#include "platform/linux/safefile.h"
#include "platform/paths.h"

namespace {

host::HeldFolder Start;

void Lower(char* text) {
    for (; *text; ++text)
        *text = char(tolower(static_cast<unsigned char>(*text)));
}

void Upper(char* text) {
    for (; *text; ++text)
        *text = char(toupper(static_cast<unsigned char>(*text)));
}

} // namespace

// TMP names the folder Save As offers first. On Linux it is mostly unset, or a host path, and
// the system's own are TMPDIR and /tmp: a host path becomes its drive form, so the dialog opens
// where the user may write instead of at the root of C: (which is "/").
void FindTmpDir() {
    std::string dir = "C:";
    const char* tmp = getenv("TMP");
    if (tmp && *tmp && tmp[0] != '/') {
        dir = tmp;
    } else {
        const char* candidates[] = {tmp, getenv("TMPDIR"), "/tmp"};
        for (const char* host : candidates) {
            std::string rest;
            const DriveInfo* drive =
                host && host[0] == '/' ? DriveOfHostPath(host, &rest) : nullptr;
            if (drive) {
                dir = std::string(1, drive->letter) + ":" + rest;
                break;
            }
        }
    }
    CopyText(AppState.TmpDir, sizeof AppState.TmpDir, dir.c_str());
    Lower(AppState.TmpDir);
}

APIRET FindStartDir() {
    uint32_t drive = 0, map = 0;
    APIRET rc = DosQueryCurrentDisk(&drive, &map);
    if (rc != NO_ERROR)
        return rc;
    std::string dir;
    rc = DosQueryCurrentDir(0, dir);
    if (rc != NO_ERROR)
        return rc;
    if (dir.size() > 180)
        return ERROR_FILENAME_EXCED_RANGE;
    FormatText(AppState.StartDir, sizeof AppState.StartDir, "%c:\\%s", char('A' + drive - 1),
               dir.c_str());
    Lower(AppState.StartDir);
    // The working directory is the start folder: held as it is now, before anything moves it.
    if (int err = Start.Open(".")) {
        Start.Close();
        return ApiretFromErrno(err);
    }
    return NO_ERROR;
}

APIRET HoldStartFolder() {
    ResolvedPath r;
    if (APIRET rc = ResolveOs2DirectoryAt(AppState.StartDir, r)) {
        Start.Close();
        return rc;
    }
    if (int err = Start.Adopt(r.dirFd, r.hostPath)) {
        Start.Close();
        return ApiretFromErrno(err);
    }
    return NO_ERROR;
}

int StartFolder() {
    if (!Start.Held())
        HoldStartFolder();
    return Start.Fd();
}

std::string StartFolderPath(const std::string& name) {
    return Start.PathOf(name);
}

std::string NameInStartFolder(const std::string& os2Path) {
    size_t cut = os2Path.find_last_of("\\/");
    if (cut == std::string::npos)
        return "";
    std::string dir = os2Path.substr(0, cut);
    std::string start = AppState.StartDir;
    while (!start.empty() && start.back() == '\\')
        start.pop_back();
    if (dir.size() != start.size() ||
        !std::equal(dir.begin(), dir.end(), start.begin(), [](char a, char b) {
            return tolower(static_cast<unsigned char>(a)) == tolower(static_cast<unsigned char>(b));
        }))
        return "";
    std::string name = os2Path.substr(cut + 1);
    return name == "." || name == ".." ? "" : name;
}

void FindSwapFile(const char* swapPathLine) {
    char* path = AppState.SwapFilePath;
    const size_t size = sizeof AppState.SwapFilePath;
    uint64_t minFree = 0;
    if (swapPathLine) {
        char found[181] = {};
        unsigned long kb = 0;
        int n = sscanf(swapPathLine, "%180s %lu", found, &kb);
        size_t len = strlen(found);
        if (len && found[len - 1] == '\\')
            found[len - 1] = 0;
        // Leave room for the file name rather than cut it.
        found[size - 1 - strlen("\\swapper.dat")] = 0;
        FormatText(path, size, "%s\\swapper.dat", found);
        if (n == 2)
            minFree = kb;
    } else {
        CopyText(path, size, "c:\\os2\\system\\swapper.dat");
    }
    if (minFree == 0)
        minFree = 2048;
    // A figure too large for bytes is the largest, not what is left of it after a wrap.
    AppState.SwapMinFree = minFree > UINT64_MAX / 1024 ? UINT64_MAX : minFree * 1024;
    Upper(path);
}
