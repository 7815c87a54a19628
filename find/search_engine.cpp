#include "find/search_engine.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "find/find_line.h"
#include "platform/apptype.h"
#include "platform/datetime.h"
#include "platform/drives.h"
#include "platform/fileio.h"
#include "platform/process.h"
#include "platform/wildcard.h"
#include "shell/appstate.h"

namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr size_t kListingBytes = 32768;

bool Running(const FindRecord& record) {
    return record.SearchRunning.load(std::memory_order_relaxed) != 0;
}

// Age in days of a date, as a signed 16-bit difference of day numbers: a date in the future
// is negative, even across the wrap of the 16-bit count.
int AgeInDays(uint16_t today, FDATE date) {
    return static_cast<int16_t>(static_cast<uint16_t>(today - DayNumberOf(date)));
}

// Errors that keep the walk out of one directory only: no right to it, or it changed under
// the walk (gone, replaced by a file or a link).
bool SkipsDirectory(int err) {
    return err == EACCES || err == EPERM || err == ENOENT || err == ENOTDIR || err == ELOOP;
}

// An OS/2 path one level down: "D:\" + "A" is "D:\A", "D:\A" + "B" is "D:\A\B".
std::string Below(const std::string& path, const std::string& name) {
    std::string out;
    out.reserve(path.size() + 1 + name.size());
    out = path;
    if (path.size() > 3)
        out += '\\';
    out += name;
    return out;
}

// Reads a directory's names, leaving out those that start with '.' (never listed, never
// entered); an error in the listing ends it, as the end of the listing does.
void ReadListing(SearchWalk& walk, int fd) {
    walk.names.clear();
    walk.offsets.clear();
    walk.types.clear();
    walk.listing.resize(kListingBytes);
    char* buf = walk.listing.data();
    for (;;) {
        ssize_t n = getdents64(fd, buf, kListingBytes);
        if (n <= 0)
            return;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
            at += e->d_reclen;
            if (e->d_name[0] == '.')
                continue;
            walk.offsets.push_back(static_cast<uint32_t>(walk.names.size()));
            walk.types.push_back(e->d_type);
            const char* name = e->d_name;
            walk.names.insert(walk.names.end(), name, name + std::strlen(name) + 1);
        }
    }
}

// A directory the walk may enter: a directory on the drive's own file system (no mount point,
// bind mounts included), neither hidden nor system. Returns its open handle, -1 to skip it,
// or -2 with errno set for a failure that ends the walk.
int EnterableDir(const SearchWalk& walk, const SearchDir& dir, const SearchSubdir& sub) {
    const char* name = sub.name.c_str();
    struct statx sx {};
    if (statx(dir.fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &sx) != 0)
        return SkipsDirectory(errno) ? -1 : -2;
    if (!S_ISDIR(sx.stx_mode) || makedev(sx.stx_dev_major, sx.stx_dev_minor) != walk.dev)
        return -1;
    if ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
        (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return -1;
    uint32_t attr = sub.attr >= 0 ? static_cast<uint32_t>(sub.attr) : ReadDosAttrib(dir.fd, name);
    if (attr & (FILE_HIDDEN | FILE_SYSTEM))
        return -1;
    int fd = openat(dir.fd, name, kDirFlags);
    if (fd < 0)
        return SkipsDirectory(errno) ? -1 : -2;
    return fd;
}

} // namespace

void PrepareFindSearch(FindRecord& record) {
    record.DirCount = 0;
    record.FileCount = 0;
    record.EaBytes = 0;
    record.AllocBytes = 0;
    record.FileBytes = 0;
    record.SlackBytes = 0;
    record.CurrentName = "\\";
    record.FindFilters = AppState.Settings.FindFilters;
    record.FindView = AppState.Settings.FindView;
    record.IdleTimeFinds = AppState.Settings.IdleTimeFinds;
    // Before the clock monitor's first tick there is no day number yet.
    record.DayNumber = AppState.DayNumber ? AppState.DayNumber : TodayDayNumber();
    record.SearchRunning.store(1);
}

int MatchFile(const FindRecord& record, const SearchDir& dir, const FileFindBuf& entry) {
    const uint32_t want = static_cast<uint32_t>(record.AttrFilter);
    if ((entry.attrFile & want) != want)
        return 0;
    if (record.MinSizeKb != 0 && entry.cbFile < uint64_t{record.MinSizeKb} * 1024)
        return 0;
    if (record.LastWriteDays != 0 &&
        AgeInDays(record.DayNumber, entry.fdateLastWrite) < record.LastWriteDays)
        return 0;
    if (record.LastAccessDays != 0 &&
        AgeInDays(record.DayNumber, entry.fdateLastAccess) < record.LastAccessDays)
        return 0;
    const int32_t filters = record.FindFilters;
    if (filters & (FindOs2Win | Find32Bit | FindDos)) {
        uint32_t type = 0;
        if (QueryAppTypeAt(dir.fd, entry.achName.c_str(), &type) != NO_ERROR)
            return 0;
        if ((filters & FindOs2Win) && (type & FAPPTYP_DOS))
            return 0;
        if ((filters & FindDos) && !(type & FAPPTYP_DOS))
            return 0;
        if ((filters & Find32Bit) && !(type & FAPPTYP_32BIT))
            return 0;
    }
    if (filters & FindOpened) {
        // Only a regular file is held open as a file: never a directory, a link (which would
        // lead out of the walk) or a device node (which the probe must not open).
        if ((entry.attrFile & FILE_DIRECTORY) || entry.isSymlink)
            return 0;
        struct stat st {};
        if (fstatat(dir.fd, entry.achName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode))
            return 0;
        if (!IsOpenElsewhereAt(dir.fd, entry.achName.c_str(), false))
            return 0;
    }
    return 1;
}

int32_t AddFindLine(SearchWalk& walk, const SearchDir& dir, const FileFindBuf& entry) {
    FindRecord& record = *walk.record;
    if (record.FileCount >= FindListCapacity)
        return FindListFull;
    FormatFindLine(record.FindView, record.FileCount + 1, entry, dir.path, entry.achName,
                   walk.line);
    walk.entryPath = dir.path;
    if (dir.path.size() > 3)
        walk.entryPath += '\\';
    walk.entryPath += entry.achName;
    return record.Lines(walk.line, walk.entryPath) == 0 ? 0 : FindListFull;
}

int32_t SearchDirectory(SearchWalk& walk, const SearchDir& dir,
                        std::vector<SearchSubdir>& subdirs) {
    FindRecord& record = *walk.record;
    ReadListing(walk, dir.fd);
    FileFindBuf entry;
    int32_t result = 0;
    for (size_t i = 0; i < walk.offsets.size() && result == 0 && Running(record); ++i) {
        const char* name = walk.names.data() + walk.offsets[i];
        const unsigned char type = walk.types[i];
        if (!WildcardMatch(record.Pattern, name)) {
            if (type == DT_DIR || type == DT_UNKNOWN)
                subdirs.push_back({name, -1});
            continue;
        }
        if (FileStatusAt(dir.fd, name, FIL_QUERYEASIZE, entry) != NO_ERROR)
            continue; // gone since the listing, or not ours to look at
        entry.achName = name;
        if (entry.attrFile & FILE_DIRECTORY)
            subdirs.push_back({name, entry.attrFile});
        if (!MatchFile(record, dir, entry))
            continue;
        if (entry.cbList == 4)
            entry.cbList = 0; // an empty list counts as none
        result = AddFindLine(walk, dir, entry);
        if (result == 0) {
            record.FileCount += 1;
            record.FileBytes += entry.cbFile;
            record.AllocBytes += entry.cbFileAlloc;
            if (entry.cbFileAlloc > entry.cbFile)
                record.SlackBytes += entry.cbFileAlloc - entry.cbFile;
            record.EaBytes += entry.cbList;
        }
    }
    return result;
}

int32_t SearchTree(SearchWalk& walk, const SearchDir& dir) {
    std::vector<SearchSubdir> subdirs;
    int32_t result = SearchDirectory(walk, dir, subdirs);
    if (result != 0)
        return result;
    FindRecord& record = *walk.record;
    for (const SearchSubdir& sub : subdirs) {
        if (!Running(record))
            break;
        int fd = EnterableDir(walk, dir, sub);
        if (fd == -1)
            continue;
        if (fd < 0)
            return static_cast<int32_t>(ApiretFromPathErrno(errno));
        record.DirCount += 1;
        record.CurrentName = sub.name;
        SearchDir child{fd, Below(dir.path, sub.name)};
        result = SearchTree(walk, child);
        close(fd);
        if (result != 0)
            return result;
    }
    return 0;
}

void FindThread(FindRecord& record) {
    int32_t result = 0;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(record.Drive)));
    const DriveInfo* drive = (letter >= 'A' && letter <= 'Z') ? DriveOf(letter) : nullptr;
    int rootFd = -1;
    struct stat rootStat {};
    if (!record.Lines)
        result = static_cast<int32_t>(ERROR_INVALID_PARAMETER);
    else if (!drive)
        result = static_cast<int32_t>(ERROR_INVALID_DRIVE);
    else if (drive->realRoot.empty())
        result = static_cast<int32_t>(ERROR_NOT_READY);
    else if ((rootFd = open(drive->realRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0 ||
             fstat(rootFd, &rootStat) != 0)
        result =
            static_cast<int32_t>(errno == ENOENT ? ERROR_NOT_READY : ApiretFromPathErrno(errno));
    if (result == 0) {
        if (record.IdleTimeFinds)
            DosSetPriority(PRTYS_THREAD, PRTYC_IDLETIME, 0, 0);
        SearchWalk walk;
        walk.record = &record;
        walk.dev = rootStat.st_dev;
        SearchDir root{rootFd, std::string(1, letter) + ":\\"};
        result = SearchTree(walk, root);
    }
    if (rootFd >= 0)
        close(rootFd);
    if (record.Done)
        record.Done(result);
}
