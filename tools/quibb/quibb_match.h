// SPDX-License-Identifier: MIT
// The filters an entry must pass to be listed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/find.h"
#include "tools/quibb/quibb_options.h"

namespace quibb {

// Characters of a name: UTF-8 sequences count once, any byte that is not part of a valid
// sequence counts as one character of its own.
size_t NameLength(std::string_view name);

// `today` is today's day number. Only the open-file test touches the file system (the entry
// by its name in the open directory dirFd).
bool MatchEntry(const QuibbOptions& options, uint16_t today, int dirFd, const FileFindBuf& entry);

} // namespace quibb
