// SPDX-License-Identifier: MIT
// Host strings as users of other languages have them - file names, queue descriptions, program
// titles - and how the program shows them: as the locale (UTF-8 here) decodes them.
#pragma once
#include <string>
#include <vector>

struct HostStringCase {
    const char* name; // for the test's messages
    std::string bytes;
    std::string shown; // UTF-8
    bool typable;      // a user can type it (valid UTF-8 with no control character)
};

inline const std::vector<HostStringCase>& HostStrings() {
    static const std::vector<HostStringCase> cases = {
        {"Groesse", "Größe", "Größe", true},
        {"Japanese", "日本語", "日本語", true},
        {"Buero", "B\xC3\xBCro", "Büro", true},
        {"InvalidByte", "bad\xFFname", "bad\uFFFDname", false},
        {"Newline", "new\nline", "new\\nline", false},
    };
    return cases;
}
