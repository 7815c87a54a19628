// SPDX-License-Identifier: MIT
// Prints where the platform's module search finds Theseus0 for a program at this program's
// place: the install test runs a copy of it from the installed bin folder.
#include <cstdio>

#include "platform/modules.h"

int main() {
    std::printf("%s\n", FindModuleFile("Theseus0").c_str());
    return 0;
}
