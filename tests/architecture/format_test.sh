#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every C and C++ source of the tree (tests and benchmarks too) is as clang-format lays it out
# with the tree's .clang-format, so that a change shows only what it changes.
#
#   format_test.sh ROOT        names each file clang-format would change, exit 1
#   format_test.sh --planted   checks that the check fails: a small tree with one file laid out
#                              and one not must name exactly the second
set -uo pipefail

command -v clang-format >/dev/null || { echo "SKIP: clang-format is not installed"; exit 77; }

# check ROOT: the sources below ROOT but for the build trees, hidden folders and the package's.
check() {
    local root=$1 bad=()
    while IFS= read -r -d '' file; do
        clang-format --style=file --dry-run -Werror "$file" >/dev/null 2>&1 ||
            bad+=("${file#"$root"/}")
    done < <(find "$root" \( -path "$root/build*" -o -path "$root/debian" -o -path "$root/obj-*" \
                  -o -name '.*' -a ! -name . -a ! -path "$root" \) -prune -o \
                  -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0)
    ((${#bad[@]})) || return 0
    printf '%s  (not laid out by clang-format)\n' "${bad[@]}"
    return 1
}

if [ "${1:-}" = --planted ]; then
    tree=$(mktemp -d)
    trap 'rm -rf "$tree"' EXIT
    cp "$(dirname "$0")/../../.clang-format" "$tree/"
    mkdir -p "$tree/core"
    printf 'int a() {\n    return 1;\n}\n' >"$tree/core/good.cpp"
    printf 'int b(){return 2;}\n' >"$tree/core/bad.cpp"
    out=$(check "$tree")
    [ "$out" = "core/bad.cpp  (not laid out by clang-format)" ] && exit 0
    echo "the planted file was not reported alone:"
    echo "$out"
    exit 1
fi
check "${1:?usage: format_test.sh ROOT | --planted}"
