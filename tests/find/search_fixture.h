// SPDX-License-Identifier: MIT
// Real trees for the search tests, mapped as drive X:, and a search run the way the Find
// window runs one: on its own thread, lines handed to a sink, the result to a done sink.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "filetree.h"
#include "find/find_record.h"
#include "temptree.h"

// Maps X: to `root` (and Y: to a directory that does not exist) for this process.
void MapDrives(const std::string& root);

// Local noon of the calendar day whose day number lies `age` days before today's (negative:
// in the future); the day numbers count no leap days, so this is not always age x 24 hours.
time_t DaysAgo(int age);

// A sparse file of `size` bytes with both dates at `when` (now when 0).
void MakeFile(const std::string& path, uint64_t size = 0, time_t when = 0);
void WriteFile(const std::string& path, const std::string& content);
// The DOS attributes in user.DOSATTRIB, in Samba's text form ("0x2").
void SetDosAttrib(const std::string& path, const char* text);

struct SearchOutcome {
    int32_t result = 0;
    std::vector<std::string> lines;
    std::vector<std::string> paths; // the exact paths handed beside the lines
    std::vector<std::string> hosts; // root + '/' + route of each
    std::vector<uint64_t> inodes;
};

// The criteria of one search; the settings come from AppState as the window's would.
struct SearchSetup {
    char drive = 'X';
    std::string pattern = "*";
    int32_t attrFilter = 0;
    uint16_t lastWriteDays = 0;
    uint16_t lastAccessDays = 0;
    uint16_t minSizeKb = 0;
    int32_t findFilters = 0;
    int32_t findView = 0; // no columns: a line is the bare path
    int32_t idleTimeFinds = 0;
};

// Runs one search on its own thread. `onLine` (optional) answers for the list: it sees the
// record, the line and the number of lines taken so far, and returns 0 or FindListFull.
SearchOutcome RunSearch(FindRecord& record, const SearchSetup& setup,
                        std::function<int(FindRecord&, const std::string&, size_t)> onLine = {});

// Runs `body` in a forked child and returns what it returned, or "child failed" when the child
// did not end normally. For checks that need another uid or mount namespace: the body must
// not use the test framework's assertions.
std::string RunInChild(const std::function<std::string()>& body);
// Lines joined by '\n', for handing a child's outcome back.
std::string Joined(const SearchOutcome& outcome);
