// The Fast Find search: a depth-first walk of one drive's tree that hands a formatted line to
// the Find list for every entry that matches the pattern and passes every filter.
//
// The walk carries its own position (an open directory and its path at each level) and never
// changes the process's current directory, so program starts and fast format, which do, cannot
// disturb it. It stays on the drive's own file system, lists symbolic links as entries without
// following them, never lists or enters a name that starts with '.', and does not enter
// hidden or system directories. A directory this user may not enter is skipped and the walk
// goes on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "find/find_record.h"
#include "platform/errors.h"
#include "platform/find.h"

// Readies the record for a search, on the window's thread: totals 0, the walk at the root,
// FindFilters, FindView, IdleTimeFinds and DayNumber taken from AppState, SearchRunning 1.
void PrepareFindSearch(FindRecord& record);

// The search thread's body: walks the record's drive, then hands the result to the record's
// done sink: 0 when the walk finished or was stopped, FindListFull when the list refused a
// line, else the OS/2 error that ended the walk (ERROR_INVALID_DRIVE, ERROR_NOT_READY, ...).
// With IdleTimeFinds the thread first lowers itself to the idle-time class.
void FindThread(FindRecord& record);

// One directory of the walk: its open handle and its OS/2 path ("D:\" at the root, else
// "D:\DIR\SUB").
struct SearchDir {
    int fd = -1;
    std::string path;
};

// What one walk shares between its levels: the drive's file system, and one listing buffer
// that serves every directory's scan (a scan ends before its subdirectories are entered).
struct SearchWalk {
    FindRecord* record = nullptr;
    dev_t dev = 0;
    std::vector<char> listing;        // raw directory entries as the kernel returns them
    std::vector<char> names;          // the names of the directory being scanned, NUL-ended
    std::vector<uint32_t> offsets;    // where each name starts in `names`
    std::vector<unsigned char> types; // its entry type from the listing (DT_*)
    std::string line;                 // the line being built
    std::string entryPath;            // the entry's exact path, for the line sink
};

// A subdirectory found by a scan, still to be entered; attr is -1 while not yet read.
struct SearchSubdir {
    std::string name;
    int64_t attr = -1;
};

// Walks `dir` and everything below it: 0, FindListFull, or the first failure.
int32_t SearchTree(SearchWalk& walk, const SearchDir& dir);
// Lists the matching entries of one directory and collects its subdirectories: 0 or
// FindListFull.
int32_t SearchDirectory(SearchWalk& walk, const SearchDir& dir, std::vector<SearchSubdir>& subdirs);
// 1 = list the entry, 0 = skip it. The filters run from cheap to dear: attributes, size and
// ages first, then the program type (reads the file's header), then the open probe.
int MatchFile(const FindRecord& record, const SearchDir& dir, const FileFindBuf& entry);
// Formats the entry's line and hands it to the list: 0, or FindListFull.
int32_t AddFindLine(SearchWalk& walk, const SearchDir& dir, const FileFindBuf& entry);
