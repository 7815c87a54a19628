// SPDX-License-Identifier: MIT
// The two small text routines the list windows build their rows with. No GUI: the search
// engine and the process views use them too.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Replaces every occurrence of a character in a terminated text, in place.
void ReplaceChar(char* text, char find, char replacement);

// The part of a path behind its last backslash, slash or colon: the whole path when it holds
// none of them, an empty text when it ends in one. Points into the path.
const char* FileNamePart(const char* path);

// A value in a column of `width` characters (UTF-8, counted by character, not byte) and the
// text behind it: padded with blanks, and one blank kept when the value fills the column, so
// the two never run together.
std::string ValueColumnRow(std::string_view utf8Value, size_t width, std::string_view text);
