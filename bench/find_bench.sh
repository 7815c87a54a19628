#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times a Fast Find search (the engine alone, lines to standard output) against quibb and GNU
# find on the bench tree.
#
#   bench/find_bench.sh DIR
#
# DIR holds the tree as bench/run.sh makes it (DIR/tree from bench/gentree.cpp, 20,000
# directories and 200,000 files, made once per seed and shared with run.sh).
# Environment: FIND_BENCH (the find_bench binary; default build/bin/find_bench, built with
# `cmake --build build --target find_bench`), KORVANE_BIN (where quibb is; default build/bin),
# RUNS (default 5), SEED (default 2215). Every command runs with TZ=UTC, from a warm cache
# (one untimed run first), output to /dev/null; the figures are the best and the median wall
# time of RUNS runs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
dir=${1:?usage: bench/find_bench.sh DIR}
bin=${KORVANE_BIN:-$top/build/bin}
engine=${FIND_BENCH:-$bin/find_bench}
[ -e "$engine" ] && engine=$(realpath "$engine")
[ -d "$bin" ] && bin=$(realpath "$bin")
runs=${RUNS:-5}
seed=${SEED:-2215}
export TZ=UTC

[ -x "$engine" ] || { echo "missing $engine (build the find_bench target, or set FIND_BENCH)" >&2; exit 1; }
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
. "$here/bench_common.sh"
bench_tree "$dir" "$seed"
row_width=62
export KORVANE_DRIVES="C=$tree"
cd "$tree"

# The Find list's default columns (attributes, last write, size, EAs, lower case) and the
# nearest fields GNU find prints (it has no EA sizes).
fields="%M %Tm/%Td/%Ty %TH:%TM %8s %p\\n"
echo "tree: $tree ($(find "$tree" -type d | wc -l) directories, $(find "$tree" -type f | wc -l) files)"
echo "TZ=$TZ, $runs runs, $(nproc) cores"
printf '%-62s %8s  %8s\n' "command" "best" "median"
row "find_bench * (every entry, default columns)" "'$engine' '$tree' '*'"
row "find -xdev -mindepth 1 -printf (every entry, same fields)" "find . -xdev -mindepth 1 -printf '$fields'"
if [ -x "$bin/quibb" ]; then
  row "quibb (every entry)" "'$bin/quibb'"
fi
row "find_bench *.log (default columns)" "'$engine' '$tree' '*.log'"
row "find -xdev -iname *.log -printf (same fields)" "find . -xdev -iname '*.log' -printf '$fields'"
if [ -x "$bin/quibb" ]; then
  row "quibb *.log" "'$bin/quibb' '*.log'"
fi
row "find_bench *.exe, 32-bit (reads no header: nothing matches)" "'$engine' '$tree' '*.exe' 0xD6 2"
row "find_bench * with every column and line numbers" "'$engine' '$tree' '*' 0x7F"
