// SPDX-License-Identifier: MIT
// The Fast Find search: a depth-first walk of one drive's tree that hands a formatted line to
// the Find list for every entry that matches the pattern and passes every filter.
//
// The walk is the platform's directory walker: relative to open directories, each checked by
// inode as it is entered, so nothing that changes the process's current directory can disturb
// it, and a directory swapped for a link is never entered. It stays on the drive's own file
// system (and out of other drives' roots inside it), lists symbolic links as entries without
// following them, never lists or enters a name that starts with '.', and does not enter
// hidden or system directories. A directory this user may not enter, or one that vanishes
// under the walk, is skipped and the walk goes on.
#pragma once
#include <cstdint>
#include <string>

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
// The same walk, its result returned instead of handed to the done sink.
int32_t RunFindSearch(FindRecord& record);

// One directory of the walk: its open handle, its OS/2 path ("D:\" at the root, else
// "D:\DIR\SUB").
struct SearchDir {
    int fd = -1;
    std::string path;
    std::string route; // its host route below the drive's root ("" at the root, else "DIR/SUB")
};

// What one walk shares between its directories.
struct SearchWalk {
    FindRecord* record = nullptr;
    char drive = 0;         // the drive searched: other drives' roots inside it are not entered
    std::string line;       // the line being built
    std::string entryPath;  // the entry's exact path, for the line sink
    std::string hostRoot;   // the drive's root on the host
    std::string entryRoute; // the entry's host route below it, for the line sink
    uint64_t entryIno = 0;  // the inode the listing gave the entry
};

// Walks `root` (its descriptor stays the caller's) and everything below it, through the
// platform's walker: 0, FindListFull, or the first failure that ends the walk.
int32_t SearchTree(SearchWalk& walk, const SearchDir& root);
// 1 = list the entry, 0 = skip it. The filters run from cheap to dear: attributes, size and
// ages first, then the program type (reads the file's header), then the open probe.
int MatchFile(const FindRecord& record, const SearchDir& dir, const FileFindBuf& entry);
// Formats the entry's line and hands it to the list: 0, or FindListFull.
int32_t AddFindLine(SearchWalk& walk, const SearchDir& dir, const FileFindBuf& entry);
