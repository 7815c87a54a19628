// SPDX-License-Identifier: MIT
// Directory searches. Walks of whole trees run on these calls, so each entry costs as little
// as its answer needs: the name is matched first (from the directory listing alone), the entry
// type from the listing rules out what the search attribute excludes, and only then is the
// entry asked for its status, relative to the open directory, and for its extended attributes.
// Those two calls per returned entry are the cost of a search; FIL_NAMES spares them wherever
// the listing's type answers. Everything runs on the calling thread, in the listing's order,
// and the listing is the platform's one directory reader.
#include "platform/find.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "platform/handletable.h"
#include "platform/linux/dirwalk.h"
#include "platform/paths.h"
#include "platform/wildcard.h"

namespace {

constexpr uint32_t kChoosable = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
constexpr uint32_t kAttributes =
    FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;

struct FindState {
    std::mutex lock;     // one caller at a time per handle
    bool listed = false; // the listing has ended
    int fd = -1;
    host::DirReader reader; // the one reader of directories
    struct stat dirStat {};
    std::string pattern;
    bool matchAll = false;
    bool noDotNames = false;
    uint32_t level = FIL_STANDARD;
    uint32_t mayHave = 0;  // hidden, system, directory: entries with these may be returned
    uint32_t mustHave = 0; // attributes an entry must have
    // At FIL_NAMES: the attributes decide nothing (hidden and system may both be returned, no
    // attribute but the directory is demanded), so no entry is asked for them.
    bool attributesDecide = true;
    dev_t dirDev = 0;
    int dotsLeft = 0; // "." and ".." still to offer (2, 1, 0)

    ~FindState() {
        if (fd >= 0)
            close(fd);
    }
};

// A search in use on one thread may be closed on another: the state lives while either holds it.
HandleTable<HDIR, std::shared_ptr<FindState>> g_handles(2, {HDIR_SYSTEM, HDIR_CREATE});
thread_local std::shared_ptr<FindState> t_systemHandle;

bool IsMountRoot(const struct statx& sx, dev_t dirDev) {
    if (makedev(sx.stx_dev_major, sx.stx_dev_minor) != dirDev)
        return true;
#ifdef STATX_ATTR_MOUNT_ROOT
    // A bind mount of the same file system keeps the device number.
    if ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
        (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return true;
#endif
    return false;
}

// The tests the listing alone can make: the name, and the type where the listing gives it.
bool Passes(const FindState& s, const char* name, unsigned char type) {
    if (s.noDotNames && name[0] == '.')
        return false;
    if (!s.matchAll && !WildcardMatch(s.pattern, name))
        return false;
    if (type != DT_UNKNOWN) {
        const bool isDir = type == DT_DIR;
        if (((s.mustHave & FILE_DIRECTORY) && !isDir) || (isDir && !(s.mayHave & FILE_DIRECTORY)))
            return false;
    }
    return true;
}

// The rest, on the entry itself; fills buf when the search returns the entry.
bool Examine(const FindState& s, const char* name, int dots, FileFindBuf& buf) {
    const bool mustDir = s.mustHave & FILE_DIRECTORY;
    const bool mayDir = s.mayHave & FILE_DIRECTORY;
    struct statx sx {};
    if (statx(s.fd, name, kFileStatusStatxFlags, kFileStatusStatxMask, &sx) != 0)
        return false; // gone since the listing
    const bool isDir = S_ISDIR(sx.stx_mode);
    if ((mustDir && !isDir) || (isDir && !mayDir))
        return false;
    // A walk that asks for directories only never leaves its file system. "." is the searched
    // directory itself, whatever it is; ".." may be a mount's root and still on this one.
    if (mustDir && dots == 0 && IsMountRoot(sx, s.dirDev))
        return false;
    if (mustDir && dots == 2 && makedev(sx.stx_dev_major, sx.stx_dev_minor) != s.dirDev)
        return false;
    if (!s.attributesDecide) {
        buf = FileFindBuf();
        buf.attrFile = isDir ? FILE_DIRECTORY : 0;
        buf.achName = name;
        return true;
    }
    StatusFromStatx(sx, buf);
    if (S_ISREG(sx.stx_mode) || isDir) {
        uint32_t dos = 0, cbList = 4;
        ReadDosAttribAndEas(s.fd, name, s.level == FIL_QUERYEASIZE, dos, cbList);
        buf.attrFile |= dos;
        buf.cbList = cbList;
    } else {
        buf.cbList = 4;
    }
    if (s.level != FIL_QUERYEASIZE)
        buf.cbList = 0;
    if ((buf.attrFile & kChoosable) & ~s.mayHave)
        return false;
    if ((buf.attrFile & s.mustHave) != s.mustHave)
        return false;
    if (s.level == FIL_NAMES) {
        const uint32_t dir = buf.attrFile & FILE_DIRECTORY;
        buf = FileFindBuf();
        buf.attrFile = dir;
    }
    buf.achName = name;
    return true;
}

// At FIL_NAMES, what the listing alone settles: the searched directory itself, and an entry
// whose type the listing gives when the search needs nothing else of it (a directory-only
// search asks a directory whether it is another file system's mount).
bool SettledByListing(const FindState& s, int dots, unsigned char type, FileFindBuf& buf) {
    if (s.attributesDecide || type == DT_UNKNOWN)
        return false;
    if (type == DT_DIR && dots != 1 && (s.mustHave & FILE_DIRECTORY))
        return false;
    buf = FileFindBuf();
    buf.attrFile = type == DT_DIR ? FILE_DIRECTORY : 0;
    return true;
}

// The next entry the search returns, examined in the listing's order on the asking thread:
// a search at idle time stays idle time and never fans out.
bool NextEntry(FindState& s, FileFindBuf& buf) {
    while (s.dotsLeft > 0) {
        const int dots = s.dotsLeft == 2 ? 1 : 2;
        --s.dotsLeft;
        const char* name = dots == 1 ? "." : "..";
        if (!Passes(s, name, DT_DIR))
            continue;
        if (SettledByListing(s, dots, DT_DIR, buf)) {
            buf.achName = name;
            return true;
        }
        if (Examine(s, name, dots, buf))
            return true;
    }
    while (!s.listed) {
        host::Listed e;
        if (!s.reader.Next(e)) {
            s.listed = true; // the end, or an error, which ends the listing too
            break;
        }
        const char* n = e.name;
        const unsigned char type = e.type;
        if (!Passes(s, n, type))
            continue;
        if (SettledByListing(s, 0, type, buf)) {
            buf.achName = n;
            return true;
        }
        if (Examine(s, n, 0, buf))
            return true;
    }
    return false;
}

// "C:\DIR\*.TXT" -> "C:\DIR", "*.TXT"; "C:*" -> "C:", "*"; "*" -> "", "*". Only a letter
// makes a drive: "*:x" is a name pattern (Linux names may hold a colon).
void SplitFileSpec(const std::string& fileSpec, std::string& dir, std::string& pattern) {
    size_t cut = fileSpec.find_last_of("\\/");
    const bool lettered = fileSpec.size() >= 2 && fileSpec[1] == ':' &&
                          std::isalpha(static_cast<unsigned char>(fileSpec[0]));
    size_t drive = lettered ? 2 : 0;
    if (cut == std::string::npos || cut < drive) {
        dir = fileSpec.substr(0, drive);
        pattern = fileSpec.substr(drive);
        return;
    }
    dir = fileSpec.substr(0, cut + 1);
    pattern = fileSpec.substr(cut + 1);
}

void SetChoice(FindState& s, uint32_t attribute, uint32_t level) {
    s.noDotNames = attribute & FIND_NO_DOT_NAMES;
    s.level = level;
    s.mustHave = (attribute >> 8) & kAttributes;
    s.mayHave = (attribute & kChoosable) | (s.mustHave & kChoosable);
    s.attributesDecide = level != FIL_NAMES ||
                         (s.mayHave & (FILE_HIDDEN | FILE_SYSTEM)) != (FILE_HIDDEN | FILE_SYSTEM) ||
                         (s.mustHave & ~FILE_DIRECTORY) != 0;
}

bool ValidLevel(uint32_t level) {
    return level == FIL_STANDARD || level == FIL_QUERYEASIZE || level == FIL_NAMES;
}

APIRET StartSearch(const std::string& fileSpec, uint32_t attribute, uint32_t level,
                   std::shared_ptr<FindState>& out) {
    std::string dirPart, pattern;
    SplitFileSpec(fileSpec, dirPart, pattern);
    if (dirPart.empty())
        dirPart = ".";
    else if (dirPart.size() == 2 && dirPart[1] == ':')
        dirPart += ".";
    ResolvedPath r;
    if (APIRET rc = ResolveOs2DirectoryAt(dirPart, r))
        return rc;
    int fd = openat(r.dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return ApiretFromPathErrno(errno);
    auto s = std::make_shared<FindState>();
    s->fd = fd;
    if (fstat(fd, &s->dirStat) != 0)
        return ApiretFromErrno(errno);
    s->dirDev = s->dirStat.st_dev;
    s->reader.Reset(fd);
    s->pattern = pattern;
    s->matchAll = pattern == "*" || pattern == "*.*";
    SetChoice(*s, attribute, level);
    // OS/2 lists "." and ".." in every directory but a drive's root.
    s->dotsLeft = r.AtRoot() ? 0 : 2;
    out = std::move(s);
    return NO_ERROR;
}

std::shared_ptr<FindState> Lookup(HDIR hdir) {
    if (hdir == HDIR_SYSTEM)
        return t_systemHandle;
    return g_handles.Copy(hdir).value_or(nullptr);
}

} // namespace

APIRET DosFindFirst(const std::string& fileSpec, HDIR* phdir, uint32_t attribute, FileFindBuf& buf,
                    uint32_t* count, uint32_t level) {
    if (!phdir || !count || *count != 1)
        return ERROR_INVALID_PARAMETER;
    if (!ValidLevel(level))
        return ERROR_INVALID_LEVEL;
    const HDIR wanted = *phdir;
    if (wanted != HDIR_CREATE && wanted != HDIR_SYSTEM) {
        // An open handle is reused: its search ends here.
        if (!g_handles.Remove(wanted))
            return ERROR_INVALID_HANDLE;
    }
    if (wanted == HDIR_SYSTEM)
        t_systemHandle.reset();
    *count = 0;

    std::shared_ptr<FindState> s;
    if (APIRET rc = StartSearch(fileSpec, attribute, level, s))
        return rc;
    if (!NextEntry(*s, buf))
        return ERROR_NO_MORE_FILES;
    *count = 1;
    if (wanted == HDIR_SYSTEM) {
        t_systemHandle = std::move(s);
        return NO_ERROR;
    }
    auto table = g_handles.Lock();
    HDIR h = wanted == HDIR_CREATE ? table.NewHandle() : wanted;
    table.Put(h, std::move(s));
    *phdir = h;
    return NO_ERROR;
}

APIRET DosFindNext(HDIR hdir, FileFindBuf& buf, uint32_t* count) {
    if (!count || *count != 1)
        return ERROR_INVALID_PARAMETER;
    std::shared_ptr<FindState> s = Lookup(hdir);
    if (!s)
        return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(s->lock);
    if (!NextEntry(*s, buf)) {
        *count = 0;
        return ERROR_NO_MORE_FILES;
    }
    return NO_ERROR;
}

APIRET DosFindClose(HDIR hdir) {
    if (hdir == HDIR_SYSTEM) {
        if (!t_systemHandle)
            return ERROR_INVALID_HANDLE;
        t_systemHandle.reset();
        return NO_ERROR;
    }
    return g_handles.Remove(hdir) ? NO_ERROR : ERROR_INVALID_HANDLE;
}
