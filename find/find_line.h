// SPDX-License-Identifier: MIT
// The texts of Fast Find: one list line per found entry, the header line over the list, and
// the totals of a finished search.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "find/find_record.h"
#include "listwin/listtext.h" // ReplaceChar, shared with the other list windows' rows
#include "platform/fileinfo.h"

// The list line of one entry: the columns FindView switches on, in their fixed order, each
// ending in the vertical line 0xB3, then the directory path (OS/2 form: "D:\" at the root,
// "D:\DIR\SUB" below it), one backslash unless the directory is the root, and the name. The
// path and name are case-folded as FindView says. The path keeps any '|' its name holds: only
// the column ends become 0xB3, so the path read back from the line names the entry.
void FormatFindLine(int32_t findView, uint32_t lineNumber, const FileStatus& entry,
                    const std::string& dirPath, const std::string& name, std::string& line);

// The digits of the line number column: enough for the most lines the list takes.
constexpr int LineNumberWidth = 6;
static_assert(FindListCapacity <= 999999);

// A path case-folded as FindView says (as the line shows it).
std::string FoldedFindPath(std::string_view path, int32_t findView);

// A list row's key: the entry's OS/2 path (as shown) and where it lies on the host (to act
// on), in one string of NUL-separated parts, which no path or name holds.
std::string FindRowKey(std::string_view path, const FindHostEntry& host);
// The parts of a key FindRowKey made; the views point into `key`. A key of another form is
// all path, with no host part (empty root and route, inode 0).
struct FindRowParts {
    std::string_view path;
    FindHostEntry host;
};
FindRowParts FindRowPartsOf(std::string_view key);

// The header line over the list: the titles of the columns FindView switches on, then "Name".
std::string FindHeaderLine(int32_t findView);

// The status line of a finished search: files, bytes, slack, EAs and directories, then how
// many directories could not be read, if any.
std::string FindTotalsText(const FindRecord& record);
