// SPDX-License-Identifier: MIT
#include "find/search_engine.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "core/appstate.h"
#include "find/find_line.h"
#include "platform/apptype.h"
#include "platform/datetime.h"
#include "platform/drives.h"
#include "platform/fileio.h"
#include "platform/linux/dirwalk.h"
#include "platform/process.h"
#include "platform/wildcard.h"

namespace {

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
void AppendBelow(std::string& path, const std::string& name) {
    if (path.size() > 3)
        path += '\\';
    path += name;
}

// The status of a listed entry as a level-2 search gives it: statx, then the DOS attributes
// and the size of the EA list in one pass over its extended attributes. False when it is gone
// (or replaced) since the listing, or not ours to look at.
bool Examine(const host::TreeWalk& w, const host::Listed& e, FileFindBuf& entry) {
    struct statx sx {};
    if (!host::StatListed(w.fd(), w.id(), e.name, e.ino, STATX_BASIC_STATS, sx))
        return false;
    StatusFromStatx(sx, entry);
    entry.cbList = 4;
    if (S_ISREG(sx.stx_mode) || S_ISDIR(sx.stx_mode)) {
        uint32_t dos = 0;
        ReadDosAttribAndEas(w.fd(), e.name, true, dos, entry.cbList);
        entry.attrFile |= dos;
    }
    entry.achName.assign(e.name, e.length);
    return true;
}

} // namespace

void PrepareFindSearch(FindRecord& record) {
    record.DirCount = 0;
    record.FileCount = 0;
    record.EaBytes = 0;
    record.AllocBytes = 0;
    record.FileBytes = 0;
    record.SlackBytes = 0;
    record.SkippedDirs.clear();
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
    walk.entryRoute = dir.route;
    if (!dir.route.empty())
        walk.entryRoute += '/';
    walk.entryRoute += entry.achName;
    const FindHostEntry host{walk.hostRoot, walk.entryRoute, walk.entryIno};
    return record.Lines(walk.line, walk.entryPath, host) == 0 ? 0 : FindListFull;
}

int32_t SearchTree(SearchWalk& walk, const SearchDir& root) {
    FindRecord& record = *walk.record;
    host::TreeWalk w;
    if (int err = w.OpenAt(root.fd, "."))
        return static_cast<int32_t>(ApiretFromPathErrno(err));
    // A drive whose root lies inside this one is searched as that drive.
    if (walk.drive)
        w.Exclude(OtherDriveRoots(walk.drive));
    SearchDir dir;
    std::vector<size_t> lengths;      // of dir.path at each depth
    std::vector<size_t> routeLengths; // of dir.route at each depth
    FileFindBuf entry;
    for (host::TreeWalk::Step s; (s = w.Next()) != host::TreeWalk::End;) {
        if (!Running(record))
            return 0;
        const size_t depth = w.depth();
        if (s == host::TreeWalk::Skip) {
            if (!SkipsDirectory(w.error()))
                return static_cast<int32_t>(ApiretFromPathErrno(w.error()));
            if (w.error() == EACCES || w.error() == EPERM) { // no right to it: named at the end
                std::string path = dir.path.substr(0, lengths[depth]);
                AppendBelow(path, w.name());
                record.SkippedDirs.push_back(std::move(path));
            }
            continue;
        }
        if (depth == 0) {
            dir.path = root.path;
            dir.route = root.route;
        } else {
            dir.path.resize(lengths[depth - 1]);
            AppendBelow(dir.path, w.name());
            dir.route.resize(routeLengths[depth - 1]);
            if (!dir.route.empty())
                dir.route += '/';
            dir.route += w.name();
            record.DirCount += 1;
            record.CurrentName = w.name();
        }
        lengths.resize(depth + 1);
        lengths[depth] = dir.path.size();
        routeLengths.resize(depth + 1);
        routeLengths[depth] = dir.route.size();
        dir.fd = w.fd();
        for (host::Listed e; Running(record) && w.NextEntry(e);) {
            if (e.name[0] == '.')
                continue; // never listed, never entered
            const bool matched = WildcardMatch(record.Pattern, {e.name, e.length});
            bool examined = false;
            if (matched && !(examined = Examine(w, e, entry)))
                continue; // gone since the listing, or not ours to look at
            // Hidden and system directories are listed but not entered.
            if (examined ? (entry.attrFile & FILE_DIRECTORY) != 0 : w.IsDirectory(e)) {
                const uint32_t attr = examined ? entry.attrFile : ReadDosAttrib(w.fd(), e.name);
                if (!(attr & (FILE_HIDDEN | FILE_SYSTEM)))
                    w.EnterLater(e);
            }
            if (!matched || !MatchFile(record, dir, entry))
                continue;
            if (entry.cbList == 4)
                entry.cbList = 0; // an empty list counts as none
            walk.entryIno = e.ino;
            if (int32_t result = AddFindLine(walk, dir, entry))
                return result;
            record.FileCount += 1;
            record.FileBytes += entry.cbFile;
            record.AllocBytes += entry.cbFileAlloc;
            if (entry.cbFileAlloc > entry.cbFile)
                record.SlackBytes += entry.cbFileAlloc - entry.cbFile;
            record.EaBytes += entry.cbList;
        }
    }
    return 0;
}

void FindThread(FindRecord& record) {
    const int32_t result = RunFindSearch(record);
    if (record.Done)
        record.Done(result);
}

int32_t RunFindSearch(FindRecord& record) {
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
        walk.drive = letter;
        walk.hostRoot = drive->realRoot;
        SearchDir root{rootFd, std::string(1, letter) + ":\\", ""};
        result = SearchTree(walk, root);
    }
    if (rootFd >= 0)
        close(rootFd);
    return result;
}
