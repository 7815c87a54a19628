// SPDX-License-Identifier: MIT
// Looks up a line of the boot drive's CONFIG.SYS (or the text the platform composes for it).
#pragma once
#include <string>

// The first line that begins with key (ignoring case) and, when text is given, contains it
// anywhere (ignoring case). Found: rest receives the line, lower-cased, from after the key
// (no text) or from where text was found; returns true. Lines longer than 511 characters
// count as several lines of at most 511, as they are read in pieces.
bool FindConfigLine(const char* key, const char* text, std::string& rest);
