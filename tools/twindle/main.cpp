// SPDX-License-Identifier: MIT
// TWINDLE: lists the file names that occur more than once on a drive or on all drives.
#include <clocale>

#include "platform/linux/cmdline_switches.h"
#include "tools/twindle/twindle_main.h"

int main(int argc, char** argv) {
    // Names shown on a terminal are decoded and written in the terminal's encoding.
    std::setlocale(LC_CTYPE, "");
    return host::RunCommandLineTool(argc, argv, "TWINDLE", "twindle", twindle::TwindleMain);
}
