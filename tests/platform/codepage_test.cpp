// SPDX-License-Identifier: MIT
// Code page 437 at the program's edges.
#include <gtest/gtest.h>

#include "platform/codepage.h"

TEST(CodePage, SymbolsAndLineDrawingReachUnicode) {
    struct Case {
        unsigned char byte;
        char32_t ch;
    };
    const Case cases[] = {{0xB3, U'│'}, {0xDB, U'█'}, {0xB1, U'▒'},  {0x8C, U'î'}, {0x12, U'↕'},
                          {0x10, U'►'}, {'A', U'A'},  {'\n', U'\n'}, {0xFF, 0xA0}, {0x7F, U'⌂'}};
    for (const Case& c : cases) {
        EXPECT_EQ(Cp437ToUnicode(c.byte), c.ch) << int(c.byte);
        EXPECT_EQ(UnicodeToCp437(c.ch), int(c.byte)) << int(c.byte);
    }
    EXPECT_EQ(UnicodeToCp437(U'€'), -1);
    for (int b = 1; b < 256; ++b)
        EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode((unsigned char)b)), b) << b;
}

TEST(CodePage, TextConvertsBothWays) {
    EXPECT_EQ(Cp437ToUtf8("a\xB3"
                          "b\xDB\xB1"),
              "a│b█▒");
    EXPECT_EQ(Utf8ToCp437("a│b€"), "a\xB3"
                                   "b?");
    EXPECT_EQ(Cp437ToLocale("\xB3x"), "│x"); // the C and UTF-8 locales speak UTF-8
    EXPECT_EQ(LocaleToCp437("│x"), "\xB3x");
    // The buffer form never cuts a character in half.
    char out[4];
    EXPECT_EQ(Cp437ToLocale("a\xB3", 2, out, sizeof out), 1u);
    EXPECT_STREQ(out, "a");
}

// Host strings are never read as code page 437: they reach the screen as the locale decodes
// them, with a replacement for bytes it cannot read and an escape for control characters.
TEST(CodePage, HostTextIsShownAsTheLocaleDecodesIt) {
    struct Case {
        std::string_view host;
        std::string_view shown;
    };
    const Case cases[] = {
        {"Größe", "Größe"},
        {"日本語", "日本語"},
        {"B\xC3\xBCro", "Büro"},
        {"a\xFF"
         "b",
         "a\uFFFD"
         "b"},
        {"new\nline", "new\\nline"},
        {"t\tab\r\x1B[2J", "t\\tab\\r\\e[2J"},
        {"\x01\x7F", "\\x01\\x7F"},
        {"c1\xC2\x85", "c1\\x85"},              // NEL, a C1 control
        {"\xC0\xAF", "\uFFFD\uFFFD"},           // overlong '/'
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"}, // a surrogate
        {"cut\xE6\x97", "cut\uFFFD\uFFFD"},     // a character cut short
        {std::string_view("nul\0x", 5), "nul\\x00x"},
        {"\xB3", "\uFFFD"}, // a lone CP437 line byte is no host character
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostTextForDisplay(c.host), c.shown) << c.host;
}

// A text mixing the program's glyphs with host strings converts each part by its own rule.
TEST(CodePage, MixedTextConvertsEachPartByItsKind) {
    EXPECT_EQ(FormatScreenText("Opening log file:\n%s", HostText("/home/anna/Größe/k.log")).utf8,
              "Opening log file:\n/home/anna/Größe/k.log");
    EXPECT_EQ(FormatScreenText("\xB3%s\xB3%s", HostText("B\xC3\xBCro"), Cp437Text("\x81")).utf8,
              "│Büro│ü");
    EXPECT_EQ(FormatScreenText("%s", HostText("a\nb\xFF")).utf8, "a\\nb\uFFFD");
    // Width and precision count characters as shown, not bytes.
    EXPECT_EQ(
        FormatScreenText("[%-5s][%4s][%.2s]", HostText("日本語"), HostText("ß"), HostText("日本語"))
            .utf8,
        "[日本語  ][   ß][日本]");
    EXPECT_EQ(FormatScreenText("%04llx %c %lu%% %hu %5.1f", 0x2aULL, char(0x10), 7UL,
                               (unsigned short)65535, 2.25)
                  .utf8,
              "002a ► 7% 65535   2.2");
    // A conversion without its argument, or of the wrong kind, shows '?' instead of reading
    // past the arguments.
    EXPECT_EQ(FormatScreenText("%s %d %s", 5, HostText("x")).utf8, "? ? ?");
}

TEST(CodePage, ANullTextIsEmpty) {
    const char* none = nullptr;
    EXPECT_EQ(FormatScreenText("[%s%s]", HostText(none), Cp437Text(none)).utf8, "[]");
}
