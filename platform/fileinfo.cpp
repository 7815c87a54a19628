// SPDX-License-Identifier: MIT
// File attributes, dates and sizes: statx for the facts, user.DOSATTRIB for hidden, system and
// archive, the mode for read-only. Every call works on a directory handle and a name, so no
// call follows a final symbolic link and none depends on the length of a path.
#include "platform/fileinfo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "platform/linux/hexdigit.h"
#include "platform/linux/xattrat.h"
#include "platform/paths.h"

namespace {

constexpr const char* kDosAttrib = "user.DOSATTRIB";
constexpr uint32_t kDosBits = FILE_HIDDEN | FILE_SYSTEM | FILE_ARCHIVED;

// Samba's text form "0x22", alone or as the leading NUL-terminated string of its binary form.
bool ParseDosAttrib(const char* value, size_t len, uint32_t& bits) {
    size_t end = 0;
    while (end < len && value[end] != '\0')
        ++end;
    if (end < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X') || end - 2 > 8)
        return false;
    uint32_t v = 0;
    for (size_t i = 2; i < end; ++i) {
        const int digit = host::HexDigit(value[i]);
        if (digit < 0)
            return false;
        v = v << 4 | static_cast<unsigned>(digit);
    }
    bits = v;
    return true;
}

// Reads an attribute whole; false when it is absent or unreadable. The size is asked first:
// most entries have no such attribute, and the kernel answers that without a buffer to fill.
bool ReadXattr(int dirfd, const char* name, const char* attr, std::vector<char>& value) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t size = host::GetXattrAt(dirfd, name, attr, nullptr, 0);
        if (size < 0)
            return false;
        value.resize(static_cast<size_t>(size));
        if (size == 0)
            return true;
        ssize_t n = host::GetXattrAt(dirfd, name, attr, value.data(), value.size());
        if (n >= 0) {
            value.resize(static_cast<size_t>(n));
            return true;
        }
        if (errno != ERANGE) // ERANGE: it grew meanwhile
            return false;
    }
    return false;
}

// The raw DOSATTRIB bits; false when there is no readable value in the text form.
bool ReadDosBits(int dirfd, const char* name, uint32_t& bits) {
    std::vector<char> value;
    return ReadXattr(dirfd, name, kDosAttrib, value) &&
           ParseDosAttrib(value.data(), value.size(), bits);
}

// Names of the entry's extended attributes, NUL-separated; empty when it has none. The length
// is asked first, which for the many entries without attributes is the only call.
std::vector<char> ListXattrs(int dirfd, const char* name) {
    std::vector<char> list;
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t size = host::ListXattrAt(dirfd, name, nullptr, 0);
        if (size <= 0)
            return {};
        list.resize(static_cast<size_t>(size));
        ssize_t n = host::ListXattrAt(dirfd, name, list.data(), list.size());
        if (n >= 0) {
            list.resize(static_cast<size_t>(n));
            return list;
        }
        if (errno != ERANGE) // ERANGE: more were added meanwhile
            return {};
    }
    return {};
}

uint32_t EaSizeFromList(int dirfd, const char* name, const std::vector<char>& list) {
    uint64_t total = 4;
    for (size_t i = 0; i < list.size();) {
        const char* attr = list.data() + i;
        size_t len = strnlen(attr, list.size() - i);
        i += len + 1;
        if (len <= 5 || std::strncmp(attr, "user.", 5) != 0 || std::strcmp(attr, kDosAttrib) == 0)
            continue;
        ssize_t valueLen = host::GetXattrAt(dirfd, name, attr, nullptr, 0);
        if (valueLen < 0)
            continue;
        uint64_t entry = 4 + 1 + 1 + 2 + (len - 5) + 1 + static_cast<uint64_t>(valueLen);
        total += (entry + 3) & ~uint64_t{3};
    }
    return total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
}

bool ListHas(const std::vector<char>& list, const char* attr) {
    for (size_t i = 0; i < list.size();) {
        const char* a = list.data() + i;
        size_t len = strnlen(a, list.size() - i);
        if (len == std::strlen(attr) && std::memcmp(a, attr, len) == 0)
            return true;
        i += len + 1;
    }
    return false;
}

// Only regular files and directories can hold user.* attributes.
bool CanHoldUserXattrs(mode_t mode) {
    return S_ISREG(mode) || S_ISDIR(mode);
}

bool ValidDate(FDATE d, FTIME t) {
    return d.Month() >= 1 && d.Month() <= 12 && d.Day() >= 1 && t.Hours() < 24 &&
           t.Minutes() < 60 && t.TwoSecs() < 30;
}

time_t UnpackLocalTime(FDATE d, FTIME t) {
    struct tm tm {};
    tm.tm_year = static_cast<int>(d.YearOffset()) + 80;
    tm.tm_mon = static_cast<int>(d.Month()) - 1;
    tm.tm_mday = static_cast<int>(d.Day());
    tm.tm_hour = static_cast<int>(t.Hours());
    tm.tm_min = static_cast<int>(t.Minutes());
    tm.tm_sec = static_cast<int>(t.TwoSecs()) * 2;
    tm.tm_isdst = -1;
    return mktime(&tm);
}

bool SamePacked(time_t current, FDATE d, FTIME t) {
    FDATE cd;
    FTIME ct;
    PackLocalTime(current, cd, ct);
    return cd.value == d.value && ct.value == t.value;
}

APIRET WriteDosBits(int dirfd, const char* name, uint32_t bits) {
    if (bits == 0) {
        if (host::RemoveXattrAt(dirfd, name, kDosAttrib) == 0 || errno == ENODATA)
            return NO_ERROR;
    } else {
        char text[16];
        int len = std::snprintf(text, sizeof text, "0x%x", bits);
        if (host::SetXattrAt(dirfd, name, kDosAttrib, text, static_cast<size_t>(len)) == 0)
            return NO_ERROR;
    }
    if (errno == ENOTSUP || errno == EOPNOTSUPP || errno == EPERM)
        return ERROR_NOT_SUPPORTED;
    return ApiretFromErrno(errno);
}

} // namespace

void StatusFromStatx(const struct statx& sx, FileStatus& out) {
    out = FileStatus();
    const mode_t mode = sx.stx_mode;
    out.isSymlink = S_ISLNK(mode);
    if (S_ISDIR(mode)) {
        out.attrFile |= FILE_DIRECTORY;
    } else {
        out.cbFile = sx.stx_size;
        out.cbFileAlloc = sx.stx_blocks * 512;
    }
    if (!out.isSymlink && !(mode & S_IWUSR))
        out.attrFile |= FILE_READONLY;
    out.mtime = sx.stx_mtime.tv_sec;
    out.atime = sx.stx_atime.tv_sec;
    PackLocalTime(out.mtime, out.fdateLastWrite, out.ftimeLastWrite);
    PackLocalTime(out.atime, out.fdateLastAccess, out.ftimeLastAccess);
    if (sx.stx_mask & STATX_BTIME)
        PackLocalTime(sx.stx_btime.tv_sec, out.fdateCreation, out.ftimeCreation);
    out.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    out.ino = sx.stx_ino;
}

void ReadDosAttribAndEas(int dirfd, const char* name, bool wantEas, uint32_t& dosAttrib,
                         uint32_t& cbList) {
    dosAttrib = 0;
    cbList = 4;
    if (!wantEas) {
        dosAttrib = ReadDosAttrib(dirfd, name);
        return;
    }
    std::vector<char> list = ListXattrs(dirfd, name);
    if (list.empty())
        return;
    uint32_t bits = 0;
    if (ListHas(list, kDosAttrib) && ReadDosBits(dirfd, name, bits))
        dosAttrib = bits & kDosBits;
    cbList = EaSizeFromList(dirfd, name, list);
}

uint32_t ReadDosAttrib(int dirfd, const char* name) {
    uint32_t bits = 0;
    return ReadDosBits(dirfd, name, bits) ? (bits & kDosBits) : 0;
}

uint32_t EaListSize(int dirfd, const char* name) {
    return EaSizeFromList(dirfd, name, ListXattrs(dirfd, name));
}

APIRET FileStatusAt(int dirfd, const char* name, uint32_t level, FileStatus& out) {
    if (level != FIL_STANDARD && level != FIL_QUERYEASIZE)
        return ERROR_INVALID_LEVEL;
    struct statx sx {};
    if (statx(dirfd, name, kFileStatusStatxFlags, kFileStatusStatxMask, &sx) != 0)
        return ApiretFromErrno(errno);
    StatusFromStatx(sx, out);
    if (CanHoldUserXattrs(sx.stx_mode)) {
        uint32_t dos = 0, cbList = 4;
        ReadDosAttribAndEas(dirfd, name, level == FIL_QUERYEASIZE, dos, cbList);
        out.attrFile |= dos;
        if (level == FIL_QUERYEASIZE)
            out.cbList = cbList;
    } else if (level == FIL_QUERYEASIZE) {
        out.cbList = 4;
    }
    return NO_ERROR;
}

APIRET DosQueryPathInfo(const std::string& os2Path, uint32_t level, FileStatus& out) {
    if (level != FIL_STANDARD && level != FIL_QUERYEASIZE)
        return ERROR_INVALID_LEVEL;
    ResolvedPath r;
    if (APIRET rc = ResolveOs2PathAt(os2Path, r))
        return rc;
    if (!r.exists)
        return ERROR_FILE_NOT_FOUND;
    return FileStatusAt(r.dirFd, r.name.c_str(), level, out);
}

APIRET DosSetPathInfo(const std::string& os2Path, uint32_t level, const FileStatus& in) {
    if (level != FIL_STANDARD)
        return ERROR_INVALID_LEVEL;
    // The directory bit describes the entry and is not set; volume labels and the rest are not
    // attributes a file can take.
    if (in.attrFile & ~(FILE_READONLY | kDosBits | FILE_DIRECTORY))
        return ERROR_INVALID_PARAMETER;
    const bool setWrite = in.fdateLastWrite.value || in.ftimeLastWrite.value;
    const bool setAccess = in.fdateLastAccess.value || in.ftimeLastAccess.value;
    if ((setWrite && !ValidDate(in.fdateLastWrite, in.ftimeLastWrite)) ||
        (setAccess && !ValidDate(in.fdateLastAccess, in.ftimeLastAccess)))
        return ERROR_INVALID_PARAMETER;

    ResolvedPath r;
    if (APIRET rc = ResolveOs2PathAt(os2Path, r))
        return rc;
    if (!r.exists)
        return ERROR_FILE_NOT_FOUND;
    const char* name = r.name.c_str();
    struct stat st {};
    if (fstatat(r.dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return ApiretFromErrno(errno);

    // hidden, system and archive: the value is rewritten only when they change. Bits of it that
    // are not ours (Samba's temporary, offline, ...) stay; its read-only and directory bits are
    // dropped then, the mode and the file's kind say those. A value that is not in the text
    // form is left alone unless the bits change.
    const uint32_t wantDos = in.attrFile & kDosBits;
    const bool holdsXattrs = CanHoldUserXattrs(st.st_mode);
    if (!holdsXattrs && wantDos)
        return ERROR_NOT_SUPPORTED; // a link or a device: the kernel keeps no user attributes
    uint32_t haveDos = 0;
    const bool parsed = holdsXattrs && ReadDosBits(r.dirFd, name, haveDos);
    const bool dosChanges = holdsXattrs && (haveDos & kDosBits) != wantDos;
    const uint32_t newDos =
        (parsed ? haveDos & ~(kDosBits | FILE_READONLY | FILE_DIRECTORY) : 0) | wantDos;

    // Read-only is the owner's write permission; a symbolic link has no mode of its own and is
    // never changed through.
    mode_t mode = st.st_mode & 07777;
    mode_t newMode = mode;
    if (!S_ISLNK(st.st_mode)) {
        if (in.attrFile & FILE_READONLY)
            newMode = mode & ~mode_t{0222};
        else if (!(mode & S_IWUSR))
            newMode = mode | S_IWUSR;
    }
    const bool makingWritable = newMode != mode && (newMode & S_IWUSR);
    auto chmodTo = [&](mode_t m) -> APIRET {
        if (fchmodat(r.dirFd, name, m, AT_SYMLINK_NOFOLLOW) != 0)
            return ApiretFromErrno(errno);
        return NO_ERROR;
    };
    // Writing an attribute needs write permission: a file made writable is changed first, one
    // made read-only last.
    if (makingWritable)
        if (APIRET rc = chmodTo(newMode))
            return rc;
    if (dosChanges) {
        if (APIRET rc = WriteDosBits(r.dirFd, name, newDos)) {
            if (makingWritable)
                chmodTo(mode);
            return rc;
        }
    }
    if (newMode != mode && !makingWritable)
        if (APIRET rc = chmodTo(newMode))
            return rc;

    struct timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_nsec = UTIME_OMIT;
    if (setAccess && !SamePacked(st.st_atime, in.fdateLastAccess, in.ftimeLastAccess)) {
        times[0].tv_sec = UnpackLocalTime(in.fdateLastAccess, in.ftimeLastAccess);
        times[0].tv_nsec = 0;
    }
    if (setWrite && !SamePacked(st.st_mtime, in.fdateLastWrite, in.ftimeLastWrite)) {
        times[1].tv_sec = UnpackLocalTime(in.fdateLastWrite, in.ftimeLastWrite);
        times[1].tv_nsec = 0;
    }
    if ((times[0].tv_nsec != UTIME_OMIT || times[1].tv_nsec != UTIME_OMIT) &&
        utimensat(r.dirFd, name, times, AT_SYMLINK_NOFOLLOW) != 0)
        return ApiretFromErrno(errno);
    return NO_ERROR;
}

APIRET DosDelete(const std::string& os2Path) {
    ResolvedPath r;
    if (APIRET rc = ResolveOs2PathAt(os2Path, r))
        return rc;
    if (!r.exists)
        return ERROR_FILE_NOT_FOUND;
    struct stat st {};
    if (fstatat(r.dirFd, r.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return ApiretFromErrno(errno);
    if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)))
        return ERROR_ACCESS_DENIED;
    if (unlinkat(r.dirFd, r.name.c_str(), 0) != 0)
        return ApiretFromErrno(errno);
    return NO_ERROR;
}

APIRET DosDeleteDir(const std::string& os2Path) {
    ResolvedPath r;
    if (APIRET rc = ResolveOs2PathAt(os2Path, r))
        return rc;
    if (!r.exists)
        return ERROR_PATH_NOT_FOUND;
    if (r.AtRoot())
        return ERROR_ACCESS_DENIED;
    struct stat st {
    }, here{};
    if (fstatat(r.dirFd, r.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return ApiretFromPathErrno(errno);
    if (!S_ISDIR(st.st_mode))
        return ERROR_PATH_NOT_FOUND;
    if (stat(".", &here) == 0 && here.st_dev == st.st_dev && here.st_ino == st.st_ino)
        return ERROR_CURRENT_DIRECTORY;
    if (r.name == ".")
        return ERROR_CURRENT_DIRECTORY;
    if (unlinkat(r.dirFd, r.name.c_str(), AT_REMOVEDIR) != 0)
        return errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ApiretFromPathErrno(errno);
    return NO_ERROR;
}
