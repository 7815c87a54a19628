// SPDX-License-Identifier: MIT
#include "listwin/listtext.h"

void ReplaceChar(char* text, char find, char replacement) {
    for (; *text; ++text)
        if (*text == find)
            *text = replacement;
}

// A host path names its folders with '/', so the slash counts beside the OS/2 separators.
const char* FileNamePart(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            name = p + 1;
    return name;
}

std::string ValueColumnRow(std::string_view utf8Value, size_t width, std::string_view text) {
    size_t characters = 0;
    for (unsigned char c : utf8Value)
        characters += (c & 0xC0) != 0x80;
    std::string row(utf8Value);
    row.append(characters < width ? width - characters : 1, ' ');
    row.append(text);
    return row;
}
