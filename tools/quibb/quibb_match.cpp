// SPDX-License-Identifier: MIT
#include "tools/quibb/quibb_match.h"

#include "platform/datetime.h"
#include "platform/fileio.h"
#include "platform/linux/casefold.h"

namespace quibb {

namespace {

// Days between a file date and today, as a signed value of the 16-bit count: a date in the
// future gives a negative age and never passes.
bool OldEnough(uint16_t today, FDATE date, uint32_t days) {
    int16_t age = static_cast<int16_t>(static_cast<uint16_t>(today - DayNumberOf(date)));
    return static_cast<int32_t>(age) >= static_cast<int64_t>(days);
}

// The file is in use when another process has it open. A link is never looked at, since that
// would reach its target. No device or FIFO is opened to tell (IsOpenElsewhereAt looks those up
// in /proc alone), and a file this user may not open is not "in use" for that.
bool OpenElsewhere(int dirFd, const FileFindBuf& entry) {
    if (entry.isSymlink)
        return false;
    return IsOpenElsewhereAt(dirFd, entry.achName.c_str(), false);
}

} // namespace

size_t NameLength(std::string_view name) {
    size_t count = 0;
    for (size_t i = 0; i < name.size(); ++count) {
        size_t len = host::Utf8SequenceAt(name, i);
        i += len ? len : 1;
    }
    return count;
}

bool MatchEntry(const QuibbOptions& options, uint16_t today, int dirFd, const FileFindBuf& entry) {
    bool directory = (entry.attrFile & FILE_DIRECTORY) != 0;
    if (options.attributeMask != 0 && (entry.attrFile & options.attributeMask) == 0)
        return false;
    if (options.daysSinceWrite != 0 &&
        (directory || !OldEnough(today, entry.fdateLastWrite, options.daysSinceWrite)))
        return false;
    if (options.daysSinceAccess != 0 &&
        (directory || !OldEnough(today, entry.fdateLastAccess, options.daysSinceAccess)))
        return false;
    if (options.minimumSize != 0 && (directory || entry.cbFile < options.minimumSize))
        return false;
    // The name tests come before the open test: they are free, and the result is the same.
    if (options.longNamesOnly && NameLength(entry.achName) < 13)
        return false;
    if (options.shortNamesOnly && NameLength(entry.achName) > 12)
        return false;
    if (options.openOnly && (directory || !OpenElsewhere(dirFd, entry)))
        return false;
    return true;
}

} // namespace quibb
