// SPDX-License-Identifier: MIT
// The list line, the header over it and the totals text.
#include <gtest/gtest.h>

#include "find/find_line.h"

namespace {

// Builds directory entries by hand, formats them and compares the resulting text byte for byte,
// then checks the header, totals and row keys in the same way. Date and Time pack their fields
// into 16 bits, and Entry uses them to give each row the same two timestamps, so rows differ only
// in attributes, sizes, view and path. Date counts years from 1980 above bit 9: 31 December 1999
// is (19 << 9) | (12 << 5) | 31 = 10143.
FDATE Date(int year, int month, int day) {
    return FDATE{static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day)};
}
// Seconds are stored in steps of two, so 58 becomes 29 and an odd second is rounded down.
FTIME Time(int hour, int minute, int second) {
    return FTIME{static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2))};
}

// The write and access times differ in every displayed part, so swapped columns would show. eas is
// the raw list size, where 4 stands for an empty list.
FileStatus Entry(uint32_t attr, uint64_t size, uint64_t alloc, uint32_t eas) {
    FileStatus s;
    s.attrFile = attr;
    s.cbFile = size;
    s.cbFileAlloc = alloc;
    s.cbList = eas;
    s.fdateLastWrite = Date(1999, 12, 31);
    s.ftimeLastWrite = Time(23, 59, 58);
    s.fdateLastAccess = Date(2024, 2, 29);
    s.ftimeLastAccess = Time(8, 5, 0);
    return s;
}

TEST(FindLine, ColumnsInOrderPathAndCase) {
    const uint32_t all = FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM | FILE_READONLY | FILE_ARCHIVED;
    const struct {
        const char* what;
        int32_t view;
        uint32_t number;
        FileStatus entry;
        const char* dir;
        const char* expected;
    } cases[] = {
        {"every column, upper case; a size beyond 32 bits; slack 0 when less is allocated",
         0x7F | ViewUpperCase, 42, Entry(all, 123456789012, 4096, 0), "D:\\",
         "    42\xB3"
         "dhsra\xB3"
         "12/31/99 23:59\xB3"
         "02/29/24 08:05\xB3"
         "123456789012\xB3   0\xB3     0\xB3"
         "D:\\ABC.TXT"},
        {"no columns: the bare path, one backslash at the root", 0, 1, Entry(0, 0, 0, 0), "D:\\",
         "D:\\Abc.Txt"},
        {"lower case below the root", ViewLowerCase, 1, Entry(0, 0, 0, 0), "D:\\Dir\\Sub",
         "d:\\dir\\sub\\abc.txt"},
        {"attributes absent, slack, an empty EA list shows 0", ViewAttributes | ViewSlack | ViewEas,
         1, Entry(FILE_ARCHIVED, 10, 4096, 4), "D:\\",
         "....a\xB3"
         "4086\xB3     0\xB3"
         "D:\\Abc.Txt"},
        {"line numbers up to the list's capacity keep their column; wide EAs widen theirs",
         ViewLineNumbers | ViewEas, 500000, Entry(0, 0, 0, 1234567), "D:\\",
         "500000\xB3"
         "1234567\xB3"
         "D:\\Abc.Txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string line;
        FormatFindLine(c.view, c.number, c.entry, c.dir, "Abc.Txt", line);
        EXPECT_EQ(line, c.expected);
    }
}

// Case is folded in the user's locale, beyond ASCII; a byte of no character stays as it is.
TEST(FindLine, CaseFoldsInTheLocale) {
    const struct {
        int32_t view;
        const char* name;
        const char* expected;
    } cases[] = {
        {ViewUpperCase, "ümlaut6.tar.gz", "D:\\ÜMLAUT6.TAR.GZ"},
        {ViewUpperCase, "straße ωμέγα", "D:\\STRAßE ΩΜΈΓΑ"},
        {ViewLowerCase, "ÄÖÜ ΣΟΦΊΑ", "d:\\äöü σοφία"},
        {ViewUpperCase,
         "bad\xFF"
         "byte\xC3",
         "D:\\BAD\xFF"
         "BYTE\xC3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string line;
        FormatFindLine(c.view, 1, Entry(0, 0, 0, 0), "D:\\", c.name, line);
        EXPECT_EQ(line, c.expected);
    }
}

TEST(FindLine, ABarInANameStaysInThePath) {
    std::string line;
    FormatFindLine(ViewSize, 1, Entry(0, 5, 0, 0), "D:\\A|B", "c|d", line);
    // The literal is split because a hex escape takes in all hex digits after it: \xB3 followed
    // directly by D would read as one number.
    EXPECT_EQ(line, "       5\xB3"
                    "D:\\A|B\\c|d");
}

TEST(FindLine, HeaderTitlesMatchTheColumns) {
    const struct {
        int32_t view;
        const char* expected;
    } cases[] = {
        {0, "Name"},
        {0xD6, " Attr   Last Write      Size    EAs  Name"},
        {0x7F | ViewLowerCase,
         "        Attr   Last Write     Last Access     Size  Slak   EAs  Name"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindHeaderLine(c.view), c.expected) << c.view;
    // Each title is as wide as its column.
    std::string line;
    // Small values keep each column at its least width; a 12-digit size would widen its column and
    // break the comparison.
    FormatFindLine(0x7F, 1, Entry(0, 0, 0, 0), "D:\\", "N", line);
    // Removes the path "D:\N" and adds the title "Name". The columns take 7 + 6 + 15 + 15 + 9 + 5
    // + 7 = 64 characters with their bars, so both sides come to 68.
    EXPECT_EQ(FindHeaderLine(0x7F).size(), line.size() - 3 /* "D:\" */ - 1 + 4 /* "Name" */);
}

TEST(FindLine, TotalsText) {
    FindRecord record;
    record.FileCount = 3;
    // Above the 32-bit range, so a narrowed total would print a different number.
    record.FileBytes = 5000000000;
    record.SlackBytes = 12;
    record.EaBytes = 40;
    record.DirCount = 7;
    EXPECT_EQ(FindTotalsText(record), "Files: 3   Bytes: 5000000000 (12 slack, 40 EAs)   Dirs: 7");
}

TEST(FindLine, ReplaceCharReplacesEveryOccurrence) {
    // A writable array, since the replacement happens in place; the adjacent bars check that no
    // match is skipped.
    char text[] = "|a||b|";
    ReplaceChar(text, '|', '\xB3');
    EXPECT_STREQ(text, "\xB3"
                       "a\xB3\xB3"
                       "b\xB3");
}

} // namespace

// A row's key carries the OS/2 path and the host place apart, whatever bytes the names hold.
TEST(FindLine, RowKeyGivesBackItsParts) {
    // The route has a backslash inside a name, which looks like a separator in the OS/2 path, so
    // the route could not be rebuilt from that path. The bar and the byte 0xFF must also survive
    // unchanged.
    const FindHostEntry host{"/mnt/x", "a\\b/c d|\xFF", 1234567890123ull};
    const std::string key = FindRowKey("X:\\a\\b\\c d|\xFF", host);
    const FindRowParts parts = FindRowPartsOf(key);
    EXPECT_EQ(parts.path, "X:\\a\\b\\c d|\xFF");
    EXPECT_EQ(parts.host.root, "/mnt/x");
    EXPECT_EQ(parts.host.route, "a\\b/c d|\xFF");
    EXPECT_EQ(parts.host.ino, 1234567890123ull);
    // A plain path without a host part is accepted too, and yields an empty route and inode 0.
    const FindRowParts bare = FindRowPartsOf("X:\\plain");
    EXPECT_EQ(bare.path, "X:\\plain");
    EXPECT_TRUE(bare.host.route.empty());
    EXPECT_EQ(bare.host.ino, 0u);
}
