// The two small text routines the list windows build their rows with. No GUI: the search
// engine and the process views use them too.
#pragma once

// Replaces every occurrence of a character in a terminated text, in place.
void ReplaceChar(char* text, char find, char replacement);

// The part of a path behind its last backslash, slash or colon: the whole path when it holds
// none of them, an empty text when it ends in one. Points into the path.
const char* FileNamePart(const char* path);
