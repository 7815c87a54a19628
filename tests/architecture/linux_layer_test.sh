#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# platform/linux/ is the lower of the platform's two levels: the Linux primitives return
# errno-style results and take host paths, so they include nothing of the service-named calls
# above them (platform/*.h) and know no OS/2 return code (APIRET, NO_ERROR, ERROR_*); the
# adapters in platform/ map (the CUPS client's results: SpoolerCode in platform/spooler.cpp).
# Comments are not checked.
#
#   linux_layer_test.sh ROOT        every breach is one line, exit 1
#   linux_layer_test.sh --planted   checks that the check fails: a small tree with an include
#                                   of platform/, one of platform/linux/ and an OS/2 code in a
#                                   comment must give exactly the first; the same with an OS/2
#                                   code returned instead, that one; and the CUPS client, once
#                                   excused, is checked as every other file
set -uo pipefail

source "$(dirname "$0")/home_check.sh"

check() {
    local root=$1 found
    [ -d "$root/platform/linux" ] || return 0
    found=$(cd "$root" && grep -rnE \
                '^[[:space:]]*#[[:space:]]*include[[:space:]]*"platform/[^/"]+"|\b(APIRET|NO_ERROR|ERROR_[A-Z_]+)\b' \
                --include='*.cpp' --include='*.h' --include='*.c' platform/linux |
            grep -vE '^[^:]+:[0-9]+:[[:space:]]*//')
    if [ -n "$found" ]; then
        echo "$found" | sed 's|$|  (platform/linux returns errno-style results; platform/ maps them)|'
        return 1
    fi
    return 0
}

if [ "${1:-}" = --planted ]; then
    tree=$(mktemp -d)
    trap 'rm -rf "$tree"' EXIT
    mkdir -p "$tree/platform/linux"
    printf '#include "platform/linux/sysread.h"\n// not ERROR_FILE_NOT_FOUND: ENOENT\n' \
        >"$tree/platform/linux/ok.cpp"
    printf '#include <cerrno>\n#include "platform/errors.h"\n' >"$tree/platform/linux/bad.cpp"
    reported_alone "$(check "$tree")" platform/linux/bad.cpp:2: || exit 1
    printf 'int Read() {\n    return ERROR_NOT_READY;\n}\n' >"$tree/platform/linux/bad.cpp"
    reported_alone "$(check "$tree")" platform/linux/bad.cpp:2: || exit 1
    rm "$tree/platform/linux/bad.cpp"
    printf '#include <cerrno>\n#include "platform/spooler.h"\n' >"$tree/platform/linux/spooler_http.h"
    reported_alone "$(check "$tree")" platform/linux/spooler_http.h:2:
    exit
fi
check "${1:?usage: linux_layer_test.sh ROOT | --planted}"
