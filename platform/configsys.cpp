// SPDX-License-Identifier: MIT
#include "platform/configsys.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <strings.h>
#include <sys/stat.h>

#include "platform/drives.h"
#include "platform/linux/sysread.h"
#include "platform/modules.h"
#include "platform/paths.h"
#include "platform/sysinfo.h"

namespace {

char BootLetter() {
    uint32_t d = 3;
    DosQuerySysInfo(QSV_BOOT_DRIVE, QSV_BOOT_DRIVE, &d, sizeof d);
    return static_cast<char>('A' + d - 1);
}

// The cast to unsigned char matters: toupper is undefined for negative values, which plain char
// can give for bytes above 0x7F.
std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// The OS/2 form of a host directory ("C:\VAR\SWAP\"), or "" when no drive holds it.
std::string Os2Dir(const std::string& hostDir) {
    std::string rel;
    const DriveInfo* d = DriveOfHostPath(hostDir, &rel);
    if (!d)
        return "";
    // The relative part already starts with a backslash, so "\var\swap" on C gives "C:\var\swap\".
    // A drive's root gives "C:\" and gets no second backslash. Letter case stays as on the host.
    std::string out = std::string(1, d->letter) + ":" + (rel.empty() ? "\\" : rel);
    if (out.back() != '\\')
        out += '\\';
    return out;
}

std::string DirOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "/swapfile" must give "/", not the empty string that cutting at position 0 would leave.
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The SWAPPATH directory: where the first swap file lies, else the boot drive's root.
std::string SwapDirectory(const SwapFigures& swap) {
    for (const SwapArea& a : swap.areas) {
        if (!a.isFile)
            continue;
        // A swap file outside the mapped drives has no OS/2 name, so the search moves on to the
        // next area.
        std::string dir = Os2Dir(DirOf(a.hostPath));
        if (!dir.empty())
            return dir;
    }
    return std::string(1, BootLetter()) + ":\\";
}

} // namespace

std::string ComposeConfigSys() {
    SwapFigures swap;
    QuerySwapFigures(swap);
    return ComposeConfigSysFrom(swap, FindModuleFile("Theseus0"));
}

std::string ComposeConfigSysFrom(const SwapFigures& swap, const std::string& theseus) {
    std::string text = "REM CONFIG.SYS of the running system\n";
    if (!swap.areas.empty()) {
        // Minimum free space 2048 kB (the usual figure: Linux swap does not grow into the
        // disk), initial size the swap space's total.
        char line[64];
        // The figure is in kB: 8589934592 bytes in total give " 2048 8388608". The leading space
        // separates it from the directory.
        snprintf(line, sizeof line, " 2048 %llu\n",
                 static_cast<unsigned long long>(swap.totalBytes / 1024));
        text += "SWAPPATH=" + SwapDirectory(swap) + line;
    }
    if (!theseus.empty()) {
        // Only the directory of the library is used; the file name in the line is fixed. Outside
        // the mapped drives the name stands without a directory.
        std::string dir = Os2Dir(DirOf(theseus));
        text += "DEVICE=" + (dir.empty() ? std::string() : Upper(dir)) + "THESEUS2.SYS\n";
    }
    return text;
}

APIRET QueryConfigSysText(std::string& text) {
    std::string os2 = std::string(1, BootLetter()) + ":\\config.sys";
    std::string host;
    struct stat st {};
    if (ResolveOs2Path(os2, host) == NO_ERROR && stat(host.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode)) {
        if (host::ReadWholeFile(host.c_str(), text))
            return NO_ERROR;
        // errno is taken before composing, whose own system calls could overwrite it.
        APIRET rc = ApiretFromErrno(errno);
        text = ComposeConfigSys();
        // An error code that maps to 0 must not look like success, since text now holds the
        // composed form.
        return rc ? rc : ERROR_ACCESS_DENIED;
    }
    text = ComposeConfigSys();
    return NO_ERROR;
}

std::string ComposedSwapFilePath() {
    SwapFigures swap;
    if (QuerySwapFigures(swap) != NO_ERROR)
        return "";
    return SwapFilePathFor(swap);
}

std::string SwapFilePathFor(const SwapFigures& swap) {
    if (swap.areas.empty())
        return "";
    return Upper(SwapDirectory(swap) + "SWAPPER.DAT");
}

APIRET QuerySwapFileInfo(const std::string& os2Path, uint32_t level, FileStatus& out) {
    SwapFigures swap;
    if (QuerySwapFigures(swap) != NO_ERROR)
        return DosQueryPathInfo(os2Path, level, out);
    // Just one name counts at a time: with swap space the composed path, without it the default
    // one.
    const bool swapFile = !swap.areas.empty()
                              ? strcasecmp(os2Path.c_str(), SwapFilePathFor(swap).c_str()) == 0
                              : strcasecmp(os2Path.c_str(), DefaultSwapFilePath) == 0;
    if (!swapFile)
        return DosQueryPathInfo(os2Path, level, out);
    // A real file of that name is itself (the boot drive's own CONFIG.SYS may name it).
    FileStatus real;
    if (DosQueryPathInfo(os2Path, level, real) == NO_ERROR) {
        out = real;
        return NO_ERROR;
    }
    // Tested after the real file, which may answer other levels too.
    if (level != FIL_STANDARD)
        return ERROR_INVALID_LEVEL;
    out = FileStatus{};
    time_t stamp = 0;
    for (const SwapArea& a : swap.areas) {
        struct stat st {};
        if (stat(a.hostPath.c_str(), &st) == 0) {
            stamp = st.st_mtime;
            break;
        }
    }
    // Still 0 when no area gave a time. The boot time then stands in: now less the uptime, so
    // 90000 ms means 90 seconds ago.
    if (stamp == 0) {
        uint64_t up = 0;
        QuerySysInfo64(QSV_MS_COUNT, up);
        stamp = time(nullptr) - static_cast<time_t>(up / 1000);
    }
    PackLocalTime(stamp, out.fdateCreation, out.ftimeCreation);
    PackLocalTime(time(nullptr), out.fdateLastAccess, out.ftimeLastAccess);
    PackLocalTime(time(nullptr), out.fdateLastWrite, out.ftimeLastWrite);
    out.mtime = out.atime = time(nullptr);
    out.cbFile = swap.usedBytes;
    out.cbFileAlloc = swap.totalBytes;
    out.attrFile = FILE_HIDDEN | FILE_SYSTEM;
    return NO_ERROR;
}
