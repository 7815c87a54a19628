// OS/2 wildcard matching: '*' and '?', without regard to ASCII case. "*.*" matches every
// name; a pattern ending in ".*" also matches the name without that extension ("README.*"
// matches "README"); a '?' may stand for nothing at the end of the name or before a '.'.
#pragma once
#include <string_view>

bool WildcardMatch(std::string_view pattern, std::string_view name);
bool HasWildcards(std::string_view pattern);
