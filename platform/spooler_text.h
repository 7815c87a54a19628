// Texts that a print server sends (queue names, descriptions, drivers, ports, parameters) are
// outside input: shown on a terminal or in a menu they must not carry control characters.
#pragma once
#include <string>
#include <string_view>

// The text with every control character (C0, DEL, C1) and every byte that is not part of a
// well-formed UTF-8 sequence replaced by '?'; other UTF-8 passes unchanged.
std::string ShowableText(std::string_view text);
