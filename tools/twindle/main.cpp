// SPDX-License-Identifier: MIT
// TWINDLE: lists the file names that occur more than once on a drive or on all drives.
#include "platform/linux/cmdline_switches.h"
#include "tools/twindle/twindle_main.h"

int main(int argc, char** argv) {
    return host::RunCommandLineTool(argc, argv, "TWINDLE", "twindle", twindle::TwindleMain);
}
