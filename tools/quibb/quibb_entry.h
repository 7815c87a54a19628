// One listed entry: its line and, with /E, its erasure.
#pragma once
#include <cstdio>
#include <string>

#include "platform/find.h"

namespace quibb {

void PrintEntry(FILE* out, char drive, const std::string& path, const FileFindBuf& entry);
// Erases a listed file (directories stay), by its name in the current directory.
void EraseEntry(FILE* out, const FileFindBuf& entry);

} // namespace quibb
