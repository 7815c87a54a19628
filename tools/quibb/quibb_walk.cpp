// SPDX-License-Identifier: MIT
#include "tools/quibb/quibb_walk.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "platform/drives.h"
#include "platform/fileinfo.h"
#include "platform/linux/cmdline_text.h"
#include "platform/linux/dirwalk.h"
#include "platform/wildcard.h"
#include "tools/quibb/quibb_entry.h"
#include "tools/quibb/quibb_match.h"

namespace quibb {

namespace {

// A directory or entry this user may not reach, or one that vanished under the walk, is
// routine on Linux: it is named on standard error and the walk goes on.
void ReportSkipped(const QuibbRun& run, const char* what, const std::string& path, APIRET rc) {
    std::fflush(run.out);
    std::fprintf(stderr, "QUIBB: cannot %s %c:", what, run.drive);
    host::PutHostText(stderr, path, run.errTerminal);
    const char* text = SystemErrorText(rc);
    if (text)
        std::fprintf(stderr, ": %s\n", text);
    else
        std::fprintf(stderr, ": Error %lu!\n", static_cast<unsigned long>(rc));
}

std::string Below(const std::string& path, const char* name) {
    std::string out = path;
    if (out.size() > 1)
        out += '\\';
    out += name;
    return out;
}

void AccountFor(QuibbRun& run, const FileFindBuf& entry) {
    run.files += 1;
    run.bytes += entry.cbFile;
    if (entry.cbFileAlloc > entry.cbFile)
        run.slack += entry.cbFileAlloc - entry.cbFile;
}

// What the filters and the line need of an entry, and no more.
unsigned StatMask(const QuibbOptions& o) {
    unsigned mask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BLOCKS | STATX_MTIME;
    if (o.daysSinceAccess != 0)
        mask |= STATX_ATIME;
    return mask;
}

// The directory being visited: its entries in listing order, its subdirectories chosen for
// later. False when it turned out that it may not be entered.
bool ListDirectory(QuibbRun& run, host::TreeWalk& walk, unsigned mask, bool matchAll) {
    const int fd = walk.fd();
    const host::NodeId dir = walk.id();
    FileFindBuf entry;
    for (host::Listed e; walk.NextEntry(e);) {
        if (e.name[0] == '.')
            continue; // never listed, never entered
        if (walk.IsDirectory(e))
            walk.EnterLater(e);
        if (!matchAll && !WildcardMatch(run.options->pattern, {e.name, e.length}))
            continue;
        struct statx sx {};
        if (!host::StatListed(fd, dir, e.name, e.ino, mask, sx)) {
            const int err = errno;
            if (err == EACCES) {
                // Listed but not searchable: nothing in it can be looked at.
                ReportSkipped(run, "enter", run.path, ERROR_ACCESS_DENIED);
                walk.DropSubdirs();
                return false;
            }
            ReportSkipped(run, "read", Below(run.path, e.name), ApiretFromErrno(err));
            continue;
        }
        StatusFromStatx(sx, entry);
        if (S_ISREG(sx.stx_mode) || S_ISDIR(sx.stx_mode))
            entry.attrFile |= ReadDosAttrib(fd, e.name);
        entry.achName.assign(e.name, e.length);
        if (MatchEntry(*run.options, run.today, fd, entry)) {
            AccountFor(run, entry);
            PrintEntry(run.out, run.drive, run.path, entry, run.outTerminal);
            if (run.options->erase)
                EraseEntry(run.out, fd, entry, e.ino);
        }
    }
    return true;
}

} // namespace

APIRET WalkDrive(QuibbRun& run) {
    const DriveInfo* d = DriveOf(run.drive);
    if (!d)
        return ERROR_INVALID_DRIVE;
    if (d->realRoot.empty())
        return ERROR_NOT_READY;
    host::TreeWalk walk;
    if (int err = walk.Open(d->realRoot))
        return err == ENOENT ? ERROR_NOT_READY : ApiretFromPathErrno(err);
    // A drive whose root lies inside this one is walked as that drive, never as part of this.
    walk.Exclude(OtherDriveRoots(run.drive));
    const unsigned mask = StatMask(*run.options);
    const std::string& p = run.options->pattern;
    const bool matchAll = p == "*" || p == "*.*";
    // The path's length at each depth, to cut it back when the walk climbs.
    std::vector<size_t> lengths;
    for (host::TreeWalk::Step s; (s = walk.Next()) != host::TreeWalk::End;) {
        const size_t depth = walk.depth();
        if (s == host::TreeWalk::Skip) {
            run.path.resize(lengths[depth]);
            const int err = walk.error();
            const char* what = "enter";
            // A directory that may be entered but not read is named as unreadable.
            if (err == EACCES && faccessat(walk.fd(), walk.name().c_str(), X_OK, AT_EACCESS) == 0)
                what = "read";
            ReportSkipped(run, what, Below(run.path, walk.name().c_str()),
                          ApiretFromPathErrno(err));
            continue;
        }
        if (depth == 0) {
            run.path.assign(1, '\\');
        } else {
            run.path.resize(lengths[depth - 1]);
            if (run.path.size() > 1)
                run.path += '\\';
            run.path += walk.name();
        }
        lengths.resize(depth + 1);
        lengths[depth] = run.path.size();
        ListDirectory(run, walk, mask, matchAll);
    }
    return NO_ERROR;
}

void PrintTotals(const QuibbRun& run) {
    std::fprintf(run.out, "\nFiles: %" PRIu64 "  Bytes: %" PRIu64 " (%" PRIu64 " slack)\n",
                 run.files, run.bytes, run.slack);
}

int ExitStatusOf(APIRET rc) {
    if (rc == NO_ERROR)
        return 0;
    int low = static_cast<int>(rc & 0xFF);
    return low != 0 ? low : 255;
}

void Fatal(const char* step, APIRET rc) {
    std::printf("QUIBB error: %s (rc=%lu)\n", step, static_cast<unsigned long>(rc));
    std::fflush(stdout);
    std::exit(ExitStatusOf(rc));
}

} // namespace quibb
