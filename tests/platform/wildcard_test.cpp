// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <string>

#include "platform/wildcard.h"

namespace {

struct MatchCase {
    const char* pattern;
    const char* name;
    bool match;
};

const MatchCase kMatchCases[] = {
    {"*", "anything.at.all", true},
    {"*", "", true},
    {"*.*", "noextension", true},
    {"*.*", "a.b", true},
    {"*.TXT", "readme.txt", true},
    {"*.txt", "README.TXT", true},
    {"*.TXT", "readme.txt.bak", false},
    {"*.TXT", "readmetxt", false},
    {"README.*", "README", true},
    {"README.*", "readme.md", true},
    {"README.*", "READMEX", false},
    {"R*.*", "R", true},
    {"exact", "EXACT", true},
    {"exact", "exacts", false},
    {"exact", "exac", false},
    {"READ?E", "README", true},
    {"READ?E", "READE", false},
    {"FILE?.TXT", "FILE.TXT", true}, // '?' before '.' may be nothing
    {"FILE?.TXT", "FILE1.TXT", true},
    {"FILE?.TXT", "FILE12.TXT", false},
    {"A??", "A", true}, // '?' at the end may be nothing
    {"A??", "AB", true},
    {"A??", "ABC", true},
    {"A??", "ABCD", false},
    {"?B", "B", false}, // but not at the start of a name
    {"a*b*c", "aXXbYYc", true},
    {"a*b*c", "abbbbc", true},
    {"a*b*c", "acb", false},
    {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    {"*?x", "ax", true},
    {"*?x", "x", false},
    {"?*.c", "main.c", true},
    {"*~", "backup~", true},
    // Bytes that are no UTF-8 match only themselves.
    {"\xe9*", "\xc9t\xe9", false},
    {"\xe9*", "\xe9t\xe9", true},
    {"a?b",
     "a\xff"
     "b",
     true},
    // Case beyond ASCII, as the locale has it; '?' is one character, not one byte.
    {"\xc3\x84PFEL.*", "\xc3\xa4pfel.txt", true}, // ÄPFEL.* ~ äpfel.txt
    {"*.TXT", "\xc3\xa4pfel.txt", true},
    {"gr\xc3\x96\xc3\x9f?", "GR\xc3\xb6\xc3\x9f", true}, // GRÖß? ~ GRöß
    {"\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91", "\xcf\x83\xce\xbf\xcf\x86\xce\xb9\xce\xb1",
     true}, // ΣΟΦΙΑ ~ σοφια
    {"caf?", "caf\xc3\xa9", true},
    {"caf??", "caf\xc3\xa9x", true},
    {"caf?", "caf\xc3\xa9x", false},
    {"\xe6\x97\xa5?\xe8\xaa\x9e", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", true}, // 日?語 ~ 日本語
    {"\xc3\xa4*", "\xc3\xa5x", false},
};

TEST(Wildcard, Matches) {
    for (const MatchCase& c : kMatchCases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match);
    }
}

TEST(Wildcard, LongNamesWithQuestionMarks) {
    std::string name(300, 'x');
    name += ".dat";
    EXPECT_TRUE(WildcardMatch("x?x*.DAT", name));
    EXPECT_TRUE(WildcardMatch(std::string(304, '?'), name));
    EXPECT_FALSE(WildcardMatch(std::string(303, '?') + "t?", name + "zz"));
}

TEST(Wildcard, HasWildcards) {
    EXPECT_TRUE(HasWildcards("*.c"));
    EXPECT_TRUE(HasWildcards("a?c"));
    EXPECT_FALSE(HasWildcards("plain.c"));
    EXPECT_FALSE(HasWildcards(""));
}

} // namespace
