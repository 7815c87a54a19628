// SPDX-License-Identifier: MIT
// OS/2 wildcard matching: '*' and '?', without regard to case in the user's language
// (casefold.h: "ÄPFEL.*" matches "äpfel.txt"; a byte that is no valid UTF-8 matches only
// itself). '?' stands for one character (a whole UTF-8 sequence, or one other byte). "*.*"
// matches every name; a pattern ending in ".*" also matches the name without that extension
// ("README.*" matches "README"); a '?' may stand for nothing at the end of the name or before
// a '.'.
#pragma once
#include <string_view>

bool WildcardMatch(std::string_view pattern, std::string_view name);
bool HasWildcards(std::string_view pattern);
