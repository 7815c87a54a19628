#include "tools/quibb/quibb_walk.h"

#include <cinttypes>
#include <cstdlib>
#include <vector>

#include "platform/fileinfo.h"
#include "platform/paths.h"
#include "tools/common/walk.h"
#include "tools/quibb/quibb_entry.h"
#include "tools/quibb/quibb_match.h"

namespace quibb {

namespace {

constexpr uint32_t kAllEntries =
    FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY | FILE_ARCHIVED;

// A directory being walked: the subdirectories still to enter and the length of its path.
struct Level {
    std::vector<std::string> subdirectories;
    size_t next = 0;
    size_t pathLength = 0;
};

// A directory this user may not enter or read is routine on Linux: it is named on standard
// error and the walk goes on.
void ReportSkipped(const QuibbRun& run, const char* what, const std::string& path, APIRET rc) {
    std::fflush(run.out);
    std::fprintf(stderr, "QUIBB: cannot %s %c:", what, run.drive);
    std::fwrite(path.data(), 1, path.size(), stderr);
    std::fprintf(stderr, ": %s\n", SystemErrorText(rc));
}

void AccountFor(QuibbRun& run, const FileFindBuf& entry) {
    run.files += 1;
    run.bytes += entry.cbFile;
    if (entry.cbFileAlloc > entry.cbFile)
        run.slack += entry.cbFileAlloc - entry.cbFile;
}

// List pass over the current directory.
void ListEntries(QuibbRun& run) {
    FileFindBuf entry;
    HDIR h = HDIR_CREATE;
    uint32_t count = 1;
    APIRET rc = DosFindFirst(run.options->pattern, &h, kAllEntries | FIND_NO_DOT_NAMES, entry,
                             &count, FIL_STANDARD);
    if (rc == ERROR_ACCESS_DENIED) {
        ReportSkipped(run, "read", run.path, rc);
        return;
    }
    if (rc != NO_ERROR)
        return;
    do {
        if (MatchEntry(*run.options, run.today, entry)) {
            AccountFor(run, entry);
            PrintEntry(run.out, run.drive, run.path, entry);
            if (run.options->erase)
                EraseEntry(run.out, entry);
        }
        count = 1;
    } while (DosFindNext(h, entry, &count) == NO_ERROR);
    DosFindClose(h);
}

Level VisitCurrent(QuibbRun& run) {
    ListEntries(run);
    Level level;
    level.subdirectories = tools::Subdirectories(kAllEntries);
    level.pathLength = run.path.size();
    return level;
}

} // namespace

void WalkDrive(QuibbRun& run) {
    APIRET rc = DosSetCurrentDir("\\");
    if (rc != NO_ERROR)
        Fatal("change dir", rc);
    run.path.assign(1, '\\');
    // An explicit stack instead of recursion: no depth of tree can exhaust the call stack.
    std::vector<Level> stack;
    stack.push_back(VisitCurrent(run));
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.subdirectories.size()) {
            stack.pop_back();
            if (!stack.empty()) {
                run.path.resize(stack.back().pathLength);
                rc = DosSetCurrentDir("..");
                if (rc != NO_ERROR)
                    Fatal("change prev dir", rc);
            }
            continue;
        }
        const std::string& name = level.subdirectories[level.next++];
        size_t before = run.path.size();
        if (run.path.size() > 1)
            run.path += '\\';
        run.path += name;
        std::string entryPath = tools::EntryPath(name);
        rc = entryPath.empty() ? ERROR_INVALID_NAME : DosSetCurrentDir(entryPath);
        if (rc == ERROR_ACCESS_DENIED || rc == ERROR_INVALID_NAME) {
            ReportSkipped(run, "enter", run.path, rc);
            run.path.resize(before);
            continue;
        }
        if (rc != NO_ERROR)
            Fatal("change dir", rc);
        stack.push_back(VisitCurrent(run));
    }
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
