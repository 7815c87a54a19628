// SPDX-License-Identifier: MIT
// The two text routines rows are built with.
#include <gtest/gtest.h>
#include <string>

#include "listwin/listtext.h"

// Runs small tables of literals through FileNamePart, ReplaceChar and ValueColumnRow; in a path a
// backslash, a slash and a drive's colon all end the directory part, so "C:" leaves an empty name.
TEST(FileNamePart, NameBehindTheLastSeparator) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\OS2\\DLL\\PMWIN.DLL", "PMWIN.DLL"},
        {"PMWIN.DLL", "PMWIN.DLL"},
        {"D:KVNFind.Dat", "KVNFind.Dat"},
        {"C:\\OS2\\", ""},
        {"C:", ""},
        {"/usr/lib/x86_64-linux-gnu/libc.so.6", "libc.so.6"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(FileNamePart(c.path), c.name) << c.path;
}

TEST(ReplaceChar, EveryOccurrenceInPlace) {
    char row[] = "0001|Detach |  3|";
    ReplaceChar(row, '|', '\xB3');
    // The literal is split because D is a hex digit and would be read as part of the escape before
    // it.
    EXPECT_EQ(std::string(row), "0001\xB3"
                                "Detach \xB3  3\xB3");
}

// The value column counts characters, not bytes, and a full column keeps one blank.
TEST(ValueColumnRow, PadsByCharactersAndKeepsABlank) {
    // With a width of 5, "On" gets three blanks; the umlaut word has five characters in seven
    // bytes and so fills the column exactly.
    const struct {
        const char* value;
        const char* row;
    } cases[] = {
        {"On", "On   Verify"},
        {"Gr\xc3\xb6\xc3\x9f"
         "e",
         "Gr\xc3\xb6\xc3\x9f"
         "e Verify"},
        {"12345", "12345 Verify"},
        {"123456789", "123456789 Verify"},
        {"", "     Verify"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueColumnRow(c.value, 5, "Verify"), c.row) << c.value;
}
