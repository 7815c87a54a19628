#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The X11 headers (Xlib, its extensions, xcb) are included only by platform/linux/, the one
# home of the X11 requests (platform/linux/x11.h); the program's other folders lend it a
# display and compose its calls. Tests and benchmarks are not checked.
#
#   x11_home_test.sh ROOT        every other include of an X11 header is one line, exit 1
#   x11_home_test.sh --planted   checks that the check fails: a small tree with one X11
#                                include outside the home and one inside must give exactly one
set -uo pipefail

check() {
    local root=$1 found dir
    local dirs=()
    # The program's folders: not the build trees, the tests, the benchmarks or hidden ones.
    for dir in "$root"/*/; do
        dir=$(basename "$dir")
        case $dir in build* | tests | bench) continue ;; esac
        dirs+=("$dir")
    done
    [ ${#dirs[@]} -gt 0 ] || return 0
    found=$(cd "$root" && grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(X11|xcb)/' \
                --include='*.cpp' --include='*.h' --include='*.c' "${dirs[@]}" |
            grep -v '^platform/linux/')
    if [ -n "$found" ]; then
        echo "$found" | sed 's|$|  (X11 goes through platform/linux/x11.h)|'
        return 1
    fi
    return 0
}

if [ "${1:-}" = --planted ]; then
    tree=$(mktemp -d)
    trap 'rm -rf "$tree"' EXIT
    mkdir -p "$tree/platform/linux" "$tree/pm"
    printf '#include <X11/Xlib.h>\n' >"$tree/platform/linux/x.cpp"
    printf '#include <QWidget>\n#include <X11/Xatom.h>\n' >"$tree/pm/bad.cpp"
    out=$(check "$tree")
    [ "$(printf '%s\n' "$out" | grep -c .)" = 1 ] && [[ $out == pm/bad.cpp:2:* ]] && exit 0
    echo "the planted breach was not reported alone:"
    echo "$out"
    exit 1
fi
check "${1:?usage: x11_home_test.sh ROOT | --planted}"
