// Directory searches. Walks of whole trees run on these calls, so each entry costs as little
// as its answer needs: the name is matched first (from the directory listing alone), the entry
// type from the listing rules out what the search attribute excludes, and only then is the
// entry asked for its status, relative to the open directory, and for its extended attributes.
#include "platform/find.h"

#include <cerrno>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_map>

#include "platform/paths.h"
#include "platform/wildcard.h"

namespace {

constexpr uint32_t kChoosable = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
constexpr uint32_t kAttributes =
    FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;

struct FindState {
    std::mutex lock;
    DIR* dir = nullptr;
    int fd = -1;
    std::string pattern;
    bool matchAll = false;
    uint32_t level = FIL_STANDARD;
    uint32_t mayHave = 0;  // hidden, system, directory: entries with these may be returned
    uint32_t mustHave = 0; // attributes an entry must have
    dev_t dirDev = 0;
    int dotsLeft = 0; // "." and ".." still to offer (2, 1, 0)

    ~FindState() {
        if (dir)
            closedir(dir);
    }
};

std::mutex g_tableLock;
std::unordered_map<HDIR, std::shared_ptr<FindState>> g_handles;
HDIR g_nextHandle = 2;
thread_local std::shared_ptr<FindState> t_systemHandle;

HDIR NewHandleLocked() {
    for (;;) {
        HDIR h = g_nextHandle++;
        if (h == 0 || h == HDIR_SYSTEM || h == HDIR_CREATE)
            continue;
        if (!g_handles.count(h))
            return h;
    }
}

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

// Whether the entry is one the search returns; fills buf when it is.
// dots: 1 for ".", 2 for "..", 0 for a listed entry.
bool Consider(FindState& s, const char* name, unsigned char type, int dots, FileFindBuf& buf) {
    if (!s.matchAll && !WildcardMatch(s.pattern, name))
        return false;
    const bool mustDir = s.mustHave & FILE_DIRECTORY;
    const bool mayDir = s.mayHave & FILE_DIRECTORY;
    if (type != DT_UNKNOWN) {
        const bool isDir = type == DT_DIR;
        if ((mustDir && !isDir) || (isDir && !mayDir))
            return false;
    }
    struct statx sx {};
    if (statx(s.fd, name, kFileStatusStatxFlags, kFileStatusStatxMask, &sx) != 0)
        return false; // gone since the listing
    const bool isDir = S_ISDIR(sx.stx_mode);
    if ((mustDir && !isDir) || (isDir && !mayDir))
        return false;
    // A walk that asks for directories only never leaves its file system. "." is the searched
    // directory itself, whatever it is.
    if (mustDir && dots != 1 && IsMountRoot(sx, s.dirDev))
        return false;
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
    buf.achName = name;
    return true;
}

bool NextEntry(FindState& s, FileFindBuf& buf) {
    while (s.dotsLeft > 0) {
        const int dots = s.dotsLeft == 2 ? 1 : 2;
        --s.dotsLeft;
        if (Consider(s, dots == 1 ? "." : "..", DT_DIR, dots, buf))
            return true;
    }
    for (;;) {
        errno = 0;
        dirent* e = readdir(s.dir);
        if (!e)
            return false;
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        if (Consider(s, n, e->d_type, 0, buf))
            return true;
    }
}

// "C:\DIR\*.TXT" -> "C:\DIR", "*.TXT"; "C:*" -> "C:", "*"; "*" -> "", "*".
void SplitSpec(const std::string& spec, std::string& dir, std::string& pattern) {
    size_t cut = spec.find_last_of("\\/");
    size_t drive = (spec.size() >= 2 && spec[1] == ':') ? 2 : 0;
    if (cut == std::string::npos || cut < drive) {
        dir = spec.substr(0, drive);
        pattern = spec.substr(drive);
        return;
    }
    dir = spec.substr(0, cut + 1);
    pattern = spec.substr(cut + 1);
}

APIRET StartSearch(const std::string& spec, uint32_t attribute, uint32_t level,
                   std::shared_ptr<FindState>& out) {
    std::string dirPart, pattern;
    SplitSpec(spec, dirPart, pattern);
    if (dirPart.empty())
        dirPart = ".";
    else if (dirPart.size() == 2 && dirPart[1] == ':')
        dirPart += ".";
    ResolvedPath r;
    if (APIRET rc = ResolveOs2PathAt(dirPart, r))
        return rc;
    if (!r.exists)
        return ERROR_PATH_NOT_FOUND;
    int fd = openat(r.dirFd, r.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return ApiretFromPathErrno(errno);
    auto s = std::make_shared<FindState>();
    s->dir = fdopendir(fd);
    if (!s->dir) {
        close(fd);
        return ApiretFromErrno(errno);
    }
    s->fd = fd;
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return ApiretFromErrno(errno);
    s->dirDev = st.st_dev;
    s->pattern = pattern;
    s->matchAll = pattern == "*" || pattern == "*.*";
    s->level = level;
    s->mustHave = (attribute >> 8) & kAttributes;
    s->mayHave = (attribute & kChoosable) | (s->mustHave & kChoosable);
    // OS/2 lists "." and ".." in every directory but a drive's root.
    s->dotsLeft = r.AtRoot() ? 0 : 2;
    out = std::move(s);
    return NO_ERROR;
}

std::shared_ptr<FindState> Lookup(HDIR hdir) {
    if (hdir == HDIR_SYSTEM)
        return t_systemHandle;
    std::lock_guard<std::mutex> lock(g_tableLock);
    auto it = g_handles.find(hdir);
    return it == g_handles.end() ? nullptr : it->second;
}

} // namespace

APIRET DosFindFirst(const std::string& spec, HDIR* phdir, uint32_t attribute, FileFindBuf& buf,
                    uint32_t* count, uint32_t level) {
    if (!phdir || !count || *count != 1)
        return ERROR_INVALID_PARAMETER;
    if (level != FIL_STANDARD && level != FIL_QUERYEASIZE)
        return ERROR_INVALID_LEVEL;
    const HDIR wanted = *phdir;
    if (wanted != HDIR_CREATE && wanted != HDIR_SYSTEM) {
        // An open handle is reused: its search ends here.
        std::lock_guard<std::mutex> lock(g_tableLock);
        if (!g_handles.erase(wanted))
            return ERROR_INVALID_HANDLE;
    }
    if (wanted == HDIR_SYSTEM)
        t_systemHandle.reset();
    *count = 0;

    std::shared_ptr<FindState> s;
    if (APIRET rc = StartSearch(spec, attribute, level, s))
        return rc;
    if (!NextEntry(*s, buf))
        return ERROR_NO_MORE_FILES;
    *count = 1;
    if (wanted == HDIR_SYSTEM) {
        t_systemHandle = std::move(s);
        return NO_ERROR;
    }
    std::lock_guard<std::mutex> lock(g_tableLock);
    HDIR h = wanted == HDIR_CREATE ? NewHandleLocked() : wanted;
    g_handles[h] = std::move(s);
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
    std::lock_guard<std::mutex> lock(g_tableLock);
    return g_handles.erase(hdir) ? NO_ERROR : ERROR_INVALID_HANDLE;
}
