#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times a Fast Find search through the Find window (bench/findwin_bench.cpp under offscreen:
# Start to UM_FINDDONE, and the longest event-loop stall meanwhile) beside GNU find and quibb
# on the bench tree.
#
#   bench/findwin_bench.sh DIR [SUBDIR]
#
# DIR holds the tree as bench/run.sh makes it (DIR/tree, made here if missing). SUBDIR (a
# directory of the tree, say d00012) searches only that part; quibb, which searches the whole
# drive, is left out then. Environment: FINDWIN_BENCH (default build/bin/findwin_bench, built
# with `cmake --build build --target findwin_bench quibb`), KORVANE_BIN (default build/bin),
# RUNS (default 5), SEED (default 2215), CPU (default 0). Every command, the window's GUI and
# search threads included, runs on that one CPU, with TZ=UTC, from a warm cache, output to
# /dev/null.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
dir=${1:?usage: bench/findwin_bench.sh DIR [SUBDIR]}
sub=${2:-}
bin=${KORVANE_BIN:-$top/build/bin}
win=${FINDWIN_BENCH:-$bin/findwin_bench}
[ -e "$win" ] && win=$(realpath "$win")
[ -d "$bin" ] && bin=$(realpath "$bin")
runs=${RUNS:-5}
seed=${SEED:-2215}
export TZ=UTC QT_QPA_PLATFORM=offscreen

[ -x "$win" ] || { echo "missing $win (build the findwin_bench target, or set FINDWIN_BENCH)" >&2; exit 1; }
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
. "$here/bench_common.sh"
bench_tree "$dir" "$seed"
row_width=56
root=$tree${sub:+/$sub}
export KORVANE_DRIVES="C=$tree"
cd "$root"

bench_pin

fields="%M %Tm/%Td/%Ty %TH:%TM %8s %p\\n"
echo "root: $root, TZ=$TZ, $runs runs, ${pin:-unpinned}"
printf '%-56s %8s  %8s\n' "command" "best" "median"
row "find -xdev -mindepth 1 -printf (every entry)" "find . -xdev -mindepth 1 -printf '$fields'"
if [ -z "$sub" ] && [ -x "$bin/quibb" ]; then
  row "quibb (every entry)" "'$bin/quibb'"
fi
# The window times itself: one warm-up search, then RUNS, each in a newly opened window.
$pin "$win" "$root" '*' "$runs" 2>/dev/null
