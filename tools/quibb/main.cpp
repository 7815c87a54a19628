// SPDX-License-Identifier: MIT
// QUIBB: finds files by pattern, attributes, age, size and open state, and erases them.
#include <clocale>

#include "platform/linux/cmdline_switches.h"
#include "tools/quibb/quibb_main.h"

int main(int argc, char** argv) {
    // Names shown on a terminal are decoded and written in the terminal's encoding.
    std::setlocale(LC_CTYPE, "");
    return host::RunCommandLineTool(argc, argv, "QUIBB", "quibb", quibb::QuibbMain);
}
