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

source "$(dirname "$0")/home_check.sh"

check() {
    home_check "$1" "" '^[[:space:]]*#[[:space:]]*include[[:space:]]*<(X11|xcb)/' '^platform/linux/' \
        'X11 goes through platform/linux/x11.h'
}

if [ "${1:-}" = --planted ]; then
    tree=$(mktemp -d)
    trap 'rm -rf "$tree"' EXIT
    mkdir -p "$tree/platform/linux" "$tree/pm"
    printf '#include <X11/Xlib.h>\n' >"$tree/platform/linux/x.cpp"
    printf '#include <QWidget>\n#include <X11/Xatom.h>\n' >"$tree/pm/bad.cpp"
    reported_alone "$(check "$tree")" pm/bad.cpp:2:
    exit
fi
check "${1:?usage: x11_home_test.sh ROOT | --planted}"
