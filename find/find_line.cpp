// SPDX-License-Identifier: MIT
#include "find/find_line.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <string_view>

#include "platform/linux/casefold.h"

namespace {

// The column formats end in a plain '|', which is swapped for the code page 437 line in one pass
// once they are all written.
constexpr char kColumnEnd = '|';
constexpr char kVerticalLine = static_cast<char>(0xB3);

// The line is built for every listed entry, so the columns go straight into one buffer.
// Widest case: 10-digit number, attributes, two dates, 20-digit size and slack, 10-digit EAs.
constexpr size_t kColumnsSize = 160;

char Flag(uint32_t attr, uint32_t bit, char letter) {
    return (attr & bit) ? letter : '.';
}

// Two-digit year: an offset of 45 is 2025 and prints as 25. The result is 15 characters with its
// column end, the width of the date titles in FindHeaderLine.
int FormatDate(char* out, size_t size, FDATE date, FTIME time) {
    return std::snprintf(out, size, "%02u/%02u/%02u %02u:%02u|", date.Month(), date.Day(),
                         (date.YearOffset() + 1980) % 100, time.Hours(), time.Minutes());
}

// In the user's locale, as names are compared ("ümlaut" is "ÜMLAUT"); bytes of no character
// stay as they are.
void FoldCase(std::string& text, size_t from, int32_t findView) {
    if (!(findView & (ViewUpperCase | ViewLowerCase)) || from >= text.size())
        return;
    const std::string_view part = std::string_view(text).substr(from);
    std::string mapped = host::CaseMapped(part, (findView & ViewUpperCase) != 0);
    text.replace(from, std::string::npos, mapped);
}

} // namespace

void FormatFindLine(int32_t findView, uint32_t lineNumber, const FileStatus& entry,
                    const std::string& dirPath, const std::string& name, std::string& line) {
    char columns[kColumnsSize];
    size_t n = 0;
    // Evaluated afresh for each column, as n grows. snprintf returns the length wanted, so n is
    // true only while everything fits; a new column must be counted into kColumnsSize.
    auto room = [&] { return sizeof columns - n; };
    if (findView & ViewLineNumbers)
        n += std::snprintf(columns + n, room(), "%*" PRIu32 "|", LineNumberWidth, lineNumber);
    if (findView & ViewAttributes)
        n += std::snprintf(
            columns + n, room(), "%c%c%c%c%c|", Flag(entry.attrFile, FILE_DIRECTORY, 'd'),
            Flag(entry.attrFile, FILE_HIDDEN, 'h'), Flag(entry.attrFile, FILE_SYSTEM, 's'),
            Flag(entry.attrFile, FILE_READONLY, 'r'), Flag(entry.attrFile, FILE_ARCHIVED, 'a'));
    if (findView & ViewLastWrite)
        n += FormatDate(columns + n, room(), entry.fdateLastWrite, entry.ftimeLastWrite);
    if (findView & ViewLastAccess)
        n += FormatDate(columns + n, room(), entry.fdateLastAccess, entry.ftimeLastAccess);
    if (findView & ViewSize)
        n += std::snprintf(columns + n, room(), "%8" PRIu64 "|", entry.cbFile);
    if (findView & ViewSlack) {
        // The subtraction is unsigned, so an allocation smaller than the size must give 0 instead
        // of wrapping. A 5000 byte file in 8192 allocated bytes has 3192 slack.
        uint64_t slack = entry.cbFileAlloc > entry.cbFile ? entry.cbFileAlloc - entry.cbFile : 0;
        n += std::snprintf(columns + n, room(), "%4" PRIu64 "|", slack);
    }
    if (findView & ViewEas) {
        // On OS/2 a file without extended attributes reports a list size of 4, shown here as none.
        uint32_t eas = entry.cbList == 4 ? 0 : entry.cbList;
        n += std::snprintf(columns + n, room(), "%6" PRIu32 "|", eas);
    }
    ReplaceChar(columns, kColumnEnd, kVerticalLine);

    line.assign(columns, n);
    // Folding starts here, which keeps the attribute letters in lower case.
    size_t pathStart = line.size();
    line += dirPath;
    // A root such as "D:\" is three characters and already ends in a backslash; longer paths need
    // one.
    if (dirPath.size() > 3)
        line += '\\';
    line += name;
    FoldCase(line, pathStart, findView);
}

std::string FindRowKey(std::string_view path, const FindHostEntry& host) {
    std::string key;
    // The 24 covers three separators and a number of up to 20 digits.
    key.reserve(path.size() + host.root.size() + host.route.size() + 24);
    key.append(path).append(1, '\0').append(host.root).append(1, '\0').append(host.route);
    key += '\0';
    key += std::to_string(host.ino);
    return key;
}

FindRowParts FindRowPartsOf(std::string_view key) {
    FindRowParts parts;
    const size_t a = key.find('\0');
    // A missing separator is passed along as npos; searching from npos + 1 would wrap to 0 and
    // find the first one again.
    const size_t b = a == std::string_view::npos ? a : key.find('\0', a + 1);
    const size_t c = b == std::string_view::npos ? b : key.find('\0', b + 1);
    if (c == std::string_view::npos) {
        parts.path = key;
        return parts;
    }
    // With separators at 4 and 7, the path is characters 0 to 3 and the root is the two at 5 and
    // 6. The key must outlive the returned path, which is a view into it.
    parts.path = key.substr(0, a);
    parts.host.root = key.substr(a + 1, b - a - 1);
    parts.host.route = key.substr(b + 1, c - b - 1);
    const std::string_view ino = key.substr(c + 1);
    // If no number can be read, from_chars leaves ino at its initial value.
    std::from_chars(ino.data(), ino.data() + ino.size(), parts.host.ino);
    return parts;
}

// Each title is as wide as its column in FormatFindLine, separator included: "%8" plus the line
// makes 9 for Size. Change the two together. A value wider than its column pushes the rest of its
// row to the right.
std::string FindHeaderLine(int32_t findView) {
    std::string header;
    if (findView & ViewLineNumbers)
        header.append(size_t(LineNumberWidth) + 1, ' ');
    if (findView & ViewAttributes)
        header += " Attr ";
    if (findView & ViewLastWrite)
        header += "  Last Write   ";
    if (findView & ViewLastAccess)
        header += "  Last Access  ";
    if (findView & ViewSize)
        header += "   Size  ";
    if (findView & ViewSlack)
        header += "Slak ";
    if (findView & ViewEas)
        header += "  EAs  ";
    header += "Name";
    return header;
}

// Uses the same folding as the list line, so the result matches the path shown there.
std::string FoldedFindPath(std::string_view path, int32_t findView) {
    std::string folded(path);
    FoldCase(folded, 0, findView);
    return folded;
}

std::string FindTotalsText(const FindRecord& record) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "Files: %" PRIu32 "   Bytes: %" PRIu64 " (%" PRIu64 " slack, %" PRIu64
                  " EAs)   Dirs: %" PRIu32,
                  record.FileCount, record.FileBytes, record.SlackBytes, record.EaBytes,
                  record.DirCount);
    std::string totals = text;
    // Nothing is added when every directory was read; one and several differ in wording.
    const size_t unread = record.SkippedDirs.size();
    if (unread == 1)
        totals += "   1 directory could not be read";
    else if (unread > 1)
        totals += "   " + std::to_string(unread) + " directories could not be read";
    return totals;
}
