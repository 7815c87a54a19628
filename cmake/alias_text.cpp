// SPDX-License-Identifier: MIT
// Writes the default alias table to the file named by its argument, for installation.
#include <cstdio>

#include "platform/session_alias.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    FILE* f = fopen(argv[1], "w");
    if (!f || fputs(DefaultAliasText(), f) < 0 || fclose(f) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
