// SPDX-License-Identifier: MIT
// Host text (file names, paths, arguments) written by a command-line program. Into a pipe or
// a file it goes byte for byte, as scripts and the other end rely on; on a terminal it goes
// through the one rule for host text (platform/linux/hosttext.h: control characters as \e, \n,
// \xHH, unreadable bytes as U+FFFD, in the locale's encoding), so that a name cannot send
// escape sequences to the terminal or forge a line of the listing, as ls does on a terminal.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/linux/hosttext.h"

namespace host {

// Whether what is written to `fd` reaches a terminal (asked once, by whoever writes a lot).
inline bool IsTerminal(int fd) {
    return isatty(fd) == 1;
}

// The bytes as a terminal is to show them.
inline std::string TerminalText(std::string_view hostBytes) {
    return Utf8ToLocale(HostTextForDisplay(hostBytes));
}

// The bytes as they are to be written to `fd`.
inline std::string HostTextFor(int fd, std::string_view hostBytes) {
    return IsTerminal(fd) ? TerminalText(hostBytes) : std::string(hostBytes);
}

// Writes the bytes to `out`, shown for a terminal when `terminal` is set.
inline void PutHostText(FILE* out, std::string_view hostBytes, bool terminal) {
    if (terminal) {
        const std::string shown = TerminalText(hostBytes);
        std::fwrite(shown.data(), 1, shown.size(), out);
    } else {
        std::fwrite(hostBytes.data(), 1, hostBytes.size(), out);
    }
}

} // namespace host
