// SPDX-License-Identifier: MIT
// korvane's command line after --help and --version: its own switches by the letter after "/"
// or "-", in either case ("/D", "-d": offer "Hide Korvane"; "/C25", the old calibration trim,
// accepted and ignored: the processor load comes from the kernel's idle time), and the
// toolkit's options as whole words with their values (Qt takes them out of the arguments
// itself: -platform, -display, -session at a session's restart, ...). A Linux path is never a
// switch ("/Data/x" is no /D) and other words are ignored. Read by the launcher before it
// claims the one copy, and by the status line.
#pragma once

struct Arguments {
    bool hideSelf = false;
    // The first switch or "--" word korvane does not take; nullptr when none.
    const char* refused = nullptr;
};

Arguments ReadArguments(int argc, char** argv);
