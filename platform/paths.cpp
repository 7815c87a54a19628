// SPDX-License-Identifier: MIT
// OS/2 paths on the drive map: case-insensitive resolution, the current drive and one current
// directory per drive.
//
// Resolution works on directory handles, one component at a time where it must, so a tree
// deeper than PATH_MAX resolves and can be entered; "." and ".." are applied to the text
// first, so they never climb above a drive's root. The current drive's current directory is
// the process's working directory itself; the other drives' directories are kept here.
#include "platform/paths.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/drives.h"
#include "platform/linux/casefold.h"
#include "platform/linux/dirwalk.h"

namespace {

std::mutex g_mutex;      // guards the two below
char g_currentDrive = 0; // the drive last found current, kept while the process stays in it
struct KeptDir {
    std::string realRoot; // the root the components are relative to
    std::vector<std::string> components;
};
std::map<char, KeptDir> g_kept; // current directories of the drives that are not current

inline bool IsSep(char c) {
    return c == '\\' || c == '/';
}

bool PathWithin(const std::string& prefix, const std::string& path) {
    if (prefix == "/")
        return !path.empty() && path[0] == '/';
    return path.compare(0, prefix.size(), prefix) == 0 &&
           (path.size() == prefix.size() || path[prefix.size()] == '/');
}

std::vector<std::string> SplitHost(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        size_t j = s.find('/', i);
        if (j == std::string::npos)
            j = s.size();
        if (j > i)
            out.emplace_back(s, i, j - i);
        i = j + 1;
    }
    return out;
}

std::string Join(const std::vector<std::string>& parts, size_t from, const char* sep) {
    std::string out;
    for (size_t i = from; i < parts.size(); ++i) {
        if (i > from)
            out += sep;
        out += parts[i];
    }
    return out;
}

std::string HostUnder(const std::string& realRoot, const std::vector<std::string>& parts) {
    std::string out = realRoot;
    for (const std::string& p : parts) {
        if (out.empty() || out.back() != '/')
            out += '/';
        out += p;
    }
    return out;
}

std::string WorkingDirectory() {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf))
        return buf;
    if (errno != ERANGE && errno != ENAMETOOLONG)
        return {};
    // Deeper than PATH_MAX: the C library walks up by itself.
    char* big = getcwd(nullptr, 0);
    if (!big)
        return {};
    std::string out = big;
    free(big);
    return out;
}

// Where the process stands: the current drive and the components below its root.
struct Place {
    const DriveInfo* drive = nullptr;
    std::vector<std::string> components;
};

Place CurrentPlace() {
    Place place;
    std::string cwd = WorkingDirectory();
    if (cwd.empty() || cwd[0] != '/')
        return place; // unreachable (deleted) working directory
    std::lock_guard<std::mutex> lock(g_mutex);
    // A drive nested inside another's tree does not take over while the process walks through
    // it from the outer drive.
    if (g_currentDrive) {
        const DriveInfo* d = DriveOf(g_currentDrive);
        if (d && !d->realRoot.empty() && PathWithin(d->realRoot, cwd))
            place.drive = d;
    }
    if (!place.drive) {
        for (char c = 'A'; c <= 'Z'; ++c) {
            const DriveInfo* d = DriveOf(c);
            if (d && !d->realRoot.empty() && PathWithin(d->realRoot, cwd) &&
                (!place.drive || d->realRoot.size() > place.drive->realRoot.size()))
                place.drive = d;
        }
    }
    if (!place.drive)
        return place;
    g_currentDrive = place.drive->letter;
    place.components = SplitHost(cwd.substr(place.drive->realRoot.size()));
    return place;
}

std::vector<std::string> KeptComponents(const DriveInfo& d) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_kept.find(d.letter);
    if (it == g_kept.end() || it->second.realRoot != d.realRoot)
        return {};
    return it->second.components;
}

// Whether another spelling of the name could fold alike: an ASCII letter, or any character
// beyond ASCII (which may have a case in the user's language).
bool HasLetters(const std::string& s) {
    for (char c : s)
        if (std::isalpha(static_cast<unsigned char>(c)) || (static_cast<unsigned char>(c) & 0x80))
            return true;
    return false;
}

// Names in directory `fd` that equal `name` without regard to case in the user's language
// (the suite's one folding), in directory order.
std::vector<std::string> CaseMatches(int fd, const std::string& name) {
    std::vector<std::string> found;
    int dfd = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return found;
    host::DirReader reader(dfd);
    for (host::Listed e; reader.Next(e);)
        if (host::SameFolded({e.name, e.length}, name))
            found.emplace_back(e.name, e.length);
    close(dfd);
    return found;
}

class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(AT_FDCWD); }
    int Get() const { return fd_; }
    void Reset(int fd) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }
    int Release() {
        int f = fd_;
        fd_ = AT_FDCWD;
        return f;
    }

  private:
    int fd_ = AT_FDCWD;
};

constexpr int kDirFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Opens the directory `comp` below `fd`, by exact name first, else without regard to case;
// `spelled` receives the name on disk.
int OpenDirBelow(int fd, const std::string& comp, std::string& spelled) {
    int sub = openat(fd, comp.c_str(), kDirFlags);
    if (sub >= 0) {
        spelled = comp;
        return sub;
    }
    int err = errno;
    if (err == ENOENT && HasLetters(comp)) {
        for (const std::string& m : CaseMatches(fd, comp)) {
            if (m == comp)
                continue;
            sub = openat(fd, m.c_str(), kDirFlags);
            if (sub >= 0) {
                spelled = m;
                return sub;
            }
        }
    }
    errno = err;
    return -1;
}

// Finds the last component in `fd`: exact name, else the first entry equal without regard to
// case, else the name as given (to be created).
APIRET FindLast(int fd, const std::string& comp, std::string& spelled, bool& exists) {
    struct stat st {};
    if (fstatat(fd, comp.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        spelled = comp;
        exists = true;
        return NO_ERROR;
    }
    if (errno != ENOENT)
        return ApiretFromPathErrno(errno);
    spelled = comp;
    exists = false;
    if (HasLetters(comp)) {
        std::vector<std::string> m = CaseMatches(fd, comp);
        if (!m.empty()) {
            spelled = m.front();
            exists = true;
        }
    }
    return NO_ERROR;
}

// Opens "../../.." `ups` times above the working directory.
int OpenAbove(size_t ups) {
    Fd fd;
    while (ups > 0) {
        size_t n = ups > 512 ? 512 : ups;
        std::string up;
        for (size_t i = 0; i < n; ++i)
            up += i ? "/.." : "..";
        int next = openat(fd.Get(), up.c_str(), kDirFlags);
        if (next < 0)
            return -1;
        fd.Reset(next);
        ups -= n;
    }
    return fd.Release();
}

// Walks `down` below the directory `start` (taken over: an open directory, or the working
// directory), the last component by FindLast, or, for a directory, opened itself.
// `spelled` receives the components as found.
APIRET WalkDown(int start, const std::vector<std::string>& down, bool directory,
                std::vector<std::string>& spelled, ResolvedPath& out) {
    Fd fd(start);
    spelled.clear();
    if (down.empty()) {
        out.name = ".";
        out.exists = true;
        out.dirFd = fd.Release();
        return NO_ERROR;
    }
    const size_t middle = down.size() - 1;
    // Exact names all the way are the common case: one call opens them all.
    bool opened = false;
    if (middle > 1) {
        std::string joined = Join(down, 0, "/");
        joined.resize(joined.size() - down.back().size() - 1);
        if (joined.size() < PATH_MAX) {
            int sub = openat(fd.Get(), joined.c_str(), kDirFlags);
            if (sub >= 0) {
                fd.Reset(sub);
                spelled.assign(down.begin(), down.begin() + static_cast<long>(middle));
                opened = true;
            }
        }
    }
    if (!opened) {
        for (size_t i = 0; i < middle; ++i) {
            std::string s;
            int sub = OpenDirBelow(fd.Get(), down[i], s);
            if (sub < 0)
                return ApiretFromPathErrno(errno);
            fd.Reset(sub);
            spelled.push_back(s);
        }
    }
    std::string last;
    bool exists = false;
    if (directory) {
        int sub = OpenDirBelow(fd.Get(), down.back(), last);
        if (sub < 0)
            return ApiretFromPathErrno(errno);
        spelled.push_back(last);
        out.name = ".";
        out.exists = true;
        out.dirFd = sub;
        return NO_ERROR;
    }
    if (APIRET rc = FindLast(fd.Get(), down.back(), last, exists))
        return rc;
    spelled.push_back(last);
    out.name = last;
    out.exists = exists;
    out.dirFd = fd.Release();
    return NO_ERROR;
}

std::string Os2Form(const std::vector<std::string>& parts) {
    return "\\" + Join(parts, 0, "\\");
}

} // namespace

ResolvedPath::ResolvedPath(ResolvedPath&& other) noexcept {
    *this = std::move(other);
}

ResolvedPath& ResolvedPath::operator=(ResolvedPath&& other) noexcept {
    if (this != &other) {
        if (dirFd >= 0)
            close(dirFd);
        drive = other.drive;
        components = std::move(other.components);
        rel = std::move(other.rel);
        hostPath = std::move(other.hostPath);
        dirFd = other.dirFd;
        name = std::move(other.name);
        exists = other.exists;
        other.dirFd = AT_FDCWD;
    }
    return *this;
}

ResolvedPath::~ResolvedPath() {
    if (dirFd >= 0)
        close(dirFd);
}

namespace {

APIRET Resolve(const std::string& os2Path, const Place& here, bool directory, ResolvedPath& out) {
    out = ResolvedPath();
    if (os2Path.find('\0') != std::string::npos)
        return ERROR_INVALID_NAME;
    if (os2Path.empty())
        return ERROR_PATH_NOT_FOUND;

    const DriveInfo* drive = here.drive;
    std::string rest = os2Path;
    const bool lettered = os2Path.size() >= 2 && os2Path[1] == ':' &&
                          std::isalpha(static_cast<unsigned char>(os2Path[0]));
    if (lettered) {
        drive = DriveOf(os2Path[0]);
        rest = os2Path.substr(2);
    }
    if (!drive)
        return ERROR_INVALID_DRIVE;
    if (drive->realRoot.empty())
        return ERROR_NOT_READY;
    const bool isCurrent = here.drive && here.drive->letter == drive->letter;
    const bool absolute = !rest.empty() && IsSep(rest[0]);
    out.drive = drive->letter;

    // A Linux name holding a backslash, standing in the current directory.
    if (!lettered && !absolute && rest.find('\\') != std::string::npos &&
        rest.find('/') == std::string::npos) {
        struct stat st {};
        int dir = -1;
        if (directory ? (dir = openat(AT_FDCWD, rest.c_str(), kDirFlags)) >= 0
                      : fstatat(AT_FDCWD, rest.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            out.components = here.components;
            out.components.push_back(rest);
            out.rel = Os2Form(out.components);
            out.hostPath = rest;
            out.name = directory ? "." : rest;
            out.dirFd = directory ? dir : AT_FDCWD;
            out.exists = true;
            return NO_ERROR;
        }
    }

    const std::vector<std::string> base =
        absolute ? std::vector<std::string>{}
                 : (isCurrent ? here.components : KeptComponents(*drive));
    std::vector<std::string> target = base;
    size_t i = 0;
    while (i < rest.size()) {
        size_t j = i;
        while (j < rest.size() && !IsSep(rest[j]))
            ++j;
        std::string comp = rest.substr(i, j - i);
        i = j + 1;
        if (comp.empty() || comp == ".")
            continue;
        if (comp == "..") {
            if (!target.empty())
                target.pop_back();
            continue;
        }
        target.push_back(std::move(comp));
    }

    std::vector<std::string> spelled;
    if (isCurrent) {
        // From the working directory: up to the part shared with it, then down.
        size_t shared = 0;
        while (shared < here.components.size() && shared < target.size() &&
               here.components[shared] == target[shared])
            ++shared;
        const size_t ups = here.components.size() - shared;
        int start = AT_FDCWD;
        if (ups > 0 && (start = OpenAbove(ups)) < 0)
            return ApiretFromPathErrno(errno);
        std::vector<std::string> down(target.begin() + static_cast<long>(shared), target.end());
        std::vector<std::string> below;
        if (APIRET rc = WalkDown(start, down, directory, below, out))
            return rc;
        spelled.assign(target.begin(), target.begin() + static_cast<long>(shared));
        spelled.insert(spelled.end(), below.begin(), below.end());
        std::string relative;
        for (size_t u = 0; u < ups; ++u)
            relative += u ? "/.." : "..";
        if (!below.empty())
            relative += (relative.empty() ? "" : "/") + Join(below, 0, "/");
        if (relative.empty())
            relative = ".";
        std::string whole = HostUnder(drive->realRoot, spelled);
        out.hostPath = (!absolute || whole.size() >= PATH_MAX) ? relative : whole;
    } else {
        int start = open(drive->realRoot.c_str(), kDirFlags);
        if (start < 0)
            return errno == ENOENT ? ERROR_NOT_READY : ApiretFromPathErrno(errno);
        if (APIRET rc = WalkDown(start, target, directory, spelled, out))
            return rc;
        out.hostPath = HostUnder(drive->realRoot, spelled);
    }
    out.components = std::move(spelled);
    out.rel = Os2Form(out.components);
    return NO_ERROR;
}

} // namespace

APIRET ResolveOs2PathAt(const std::string& os2Path, ResolvedPath& out) {
    return Resolve(os2Path, CurrentPlace(), false, out);
}

APIRET ResolveOs2DirectoryAt(const std::string& os2Path, ResolvedPath& out) {
    return Resolve(os2Path, CurrentPlace(), true, out);
}

APIRET ResolveOs2Path(const std::string& os2Path, std::string& hostPath) {
    ResolvedPath r;
    if (APIRET rc = ResolveOs2PathAt(os2Path, r))
        return rc;
    hostPath = r.hostPath;
    return NO_ERROR;
}

APIRET DosQueryCurrentDisk(uint32_t* driveNumber, uint32_t* logicalDriveMap) {
    if (logicalDriveMap)
        *logicalDriveMap = LogicalDriveMap();
    Place here = CurrentPlace();
    if (!here.drive)
        return ERROR_INVALID_DRIVE;
    if (driveNumber)
        *driveNumber = static_cast<uint32_t>(here.drive->letter - 'A' + 1);
    return NO_ERROR;
}

APIRET DosSetDefaultDisk(uint32_t driveNumber) {
    if (driveNumber < 1 || driveNumber > 26)
        return ERROR_INVALID_DRIVE;
    const DriveInfo* drive = DriveOf(static_cast<char>('A' + driveNumber - 1));
    if (!drive)
        return ERROR_INVALID_DRIVE;
    if (drive->realRoot.empty())
        return ERROR_NOT_READY;
    Place here = CurrentPlace();
    if (here.drive && here.drive->letter == drive->letter)
        return NO_ERROR;

    // Into the drive's own current directory, or its root when that is gone.
    std::vector<std::string> kept = KeptComponents(*drive);
    Fd fd(open(drive->realRoot.c_str(), kDirFlags));
    if (fd.Get() < 0)
        return errno == ENOENT ? ERROR_NOT_READY : ApiretFromPathErrno(errno);
    Fd inner(dup(fd.Get()));
    bool reached = inner.Get() >= 0;
    for (size_t i = 0; reached && i < kept.size(); ++i) {
        int sub = openat(inner.Get(), kept[i].c_str(), kDirFlags);
        reached = sub >= 0;
        if (reached)
            inner.Reset(sub);
    }
    if (!reached || fchdir(inner.Get()) != 0) {
        kept.clear();
        if (fchdir(fd.Get()) != 0)
            return ApiretFromPathErrno(errno);
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    if (here.drive)
        g_kept[here.drive->letter] = KeptDir{here.drive->realRoot, std::move(here.components)};
    g_kept[drive->letter] = KeptDir{drive->realRoot, std::move(kept)};
    g_currentDrive = drive->letter;
    return NO_ERROR;
}

APIRET DosSetCurrentDir(const std::string& os2Path) {
    Place here = CurrentPlace();
    // One level up, or one down by the exact name, goes straight to chdir; anything else (or
    // a name that needs the case-blind search) resolves. No walk moves this way any more.
    if (here.drive && os2Path == "..") {
        if (here.components.empty())
            return NO_ERROR; // never above the drive's root
        if (chdir("..") == 0)
            return NO_ERROR;
    } else if (here.drive && !os2Path.empty() && os2Path != "." &&
               os2Path.find_first_of(std::string("\\/:\0", 4)) == std::string::npos &&
               chdir(os2Path.c_str()) == 0) {
        return NO_ERROR;
    }
    ResolvedPath r;
    if (APIRET rc = Resolve(os2Path, here, true, r))
        return rc;
    if (here.drive && here.drive->letter == r.drive) {
        if (r.dirFd != AT_FDCWD && fchdir(r.dirFd) != 0)
            return ApiretFromPathErrno(errno);
        return NO_ERROR;
    }
    // Another drive: remembered, entered when that drive is made current. It must be a
    // directory the process may enter.
    if (faccessat(r.dirFd, ".", X_OK, 0) != 0)
        return ApiretFromPathErrno(errno);
    const DriveInfo* drive = DriveOf(r.drive);
    std::lock_guard<std::mutex> lock(g_mutex);
    g_kept[r.drive] = KeptDir{drive ? drive->realRoot : std::string(), std::move(r.components)};
    return NO_ERROR;
}

APIRET DosQueryCurrentDir(uint32_t driveNumber, std::string& dir) {
    Place here = CurrentPlace();
    const DriveInfo* drive = here.drive;
    if (driveNumber != 0) {
        if (driveNumber > 26)
            return ERROR_INVALID_DRIVE;
        drive = DriveOf(static_cast<char>('A' + driveNumber - 1));
    }
    if (!drive)
        return ERROR_INVALID_DRIVE;
    if (here.drive && here.drive->letter == drive->letter)
        dir = Join(here.components, 0, "\\");
    else
        dir = Join(KeptComponents(*drive), 0, "\\");
    return NO_ERROR;
}

std::string JoinOs2Path(const std::string& dir, const std::string& name) {
    size_t start = 0;
    while (start < name.size() && IsSep(name[start]))
        ++start;
    std::string out = dir;
    while (!out.empty() && IsSep(out.back()))
        out.pop_back();
    if (out.empty() && !dir.empty())
        return "\\" + name.substr(start); // the root
    if (out.empty())
        return name.substr(start);
    return out + "\\" + name.substr(start);
}
