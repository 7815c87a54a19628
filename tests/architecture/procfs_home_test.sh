#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# /proc and /sys are read only by their readers in platform/linux/ (namespace host), one reader
# per fact; the services of platform/, the subsystems, the shell and the tools ask those, and a
# path "/proc..." or "/sys..." written in their code is a reader of their own. Theseus0
# (monitors/theseus0/) is a module loaded at run time and linked with nothing of ours, so it
# reads /proc/meminfo itself. Comments, tests and benchmarks are not checked.
#
#   procfs_home_test.sh ROOT        every other such path is one line, exit 1
#   procfs_home_test.sh --planted   checks that the check fails: a small tree with one path
#                                   in a subsystem, one in a comment, one in platform/linux/
#                                   and one in Theseus0 must give exactly one; the same tree
#                                   with a path in a service of platform/ instead, that one
set -uo pipefail

source "$(dirname "$0")/home_check.sh"

check() {
    home_check "$1" '' '"/(proc|sys)(/|")' \
        '^[^:]+:[0-9]+:[[:space:]]*//|^monitors/theseus0/|^platform/linux/' \
        '/proc and /sys are read through platform/linux/'
}

if [ "${1:-}" = --planted ]; then
    tree=$(mktemp -d)
    trap 'rm -rf "$tree"' EXIT
    mkdir -p "$tree/platform/linux" "$tree/pstat" "$tree/monitors/theseus0"
    printf 'const char* p = "/proc/stat";\n' >"$tree/platform/linux/ok.cpp"
    printf 'const char* m = "/proc/meminfo";\n' >"$tree/monitors/theseus0/t.cpp"
    printf '// reads "/proc/PID/stat" through host\nint a;\nFILE* f = fopen("/sys/class/x", "r");\n' \
        >"$tree/pstat/bad.cpp"
    reported_alone "$(check "$tree")" pstat/bad.cpp:3: || exit 1
    rm "$tree/pstat/bad.cpp"
    printf 'int a;\nbool m = ReadWholeFile("/proc/meminfo", text);\n' >"$tree/platform/sysinfo.cpp"
    reported_alone "$(check "$tree")" platform/sysinfo.cpp:2:
    exit
fi
check "${1:?usage: procfs_home_test.sh ROOT | --planted}"
