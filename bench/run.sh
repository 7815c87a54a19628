#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times quibb, twindle and the Fast Find engine against the usual Linux commands (GNU find,
# bfs, fdfind where installed) on one generated tree.
#
#   bench/run.sh DIR [PATTERN]
#
# DIR receives the tree (DIR/tree, made once per seed and kept for later runs) and the
# generator. PATTERN (default "*.log") is what quibb, find -iname, bfs and fdfind look for.
# Environment: KORVANE_BIN (default build/bin), RUNS (default 5), SEED (default 2215),
# CPU (default 0: every command, the tools and each stage of the pipelines, runs on that one
# CPU), FIND_BENCH (the engine alone, default KORVANE_BIN/find_bench: `cmake --build build
# --target find_bench`; its rows are left out without it), STRACE=1 (also count the system
# calls of each tool per directory of the tree with strace -c -f), BEFORE=DIR (adds the quibb
# and twindle in DIR, e.g. builds of the commit before a change, to the same rounds), TREE=DIR
# (an existing tree instead of DIR/tree, e.g. the 1,000,000-file one bench/twindle_bench.sh
# makes).
# bfs is Debian's package `bfs` (apt-get install bfs); its rows are left out without it.
# Every command runs with the same TZ, from a warm cache (one untimed run first), output to
# /dev/null; the figure is the best and the median wall time of RUNS rounds, the commands
# taken in turn within each round (A B A B ...).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
dir=${1:?usage: bench/run.sh DIR [PATTERN]}
pattern=${2:-*.log}
bin=${KORVANE_BIN:-$top/build/bin}
runs=${RUNS:-5}
# The peer a user would pick for twindle: the names of every file that is no directory, links
# kept, dot directories left out as twindle leaves them, each copy of a repeated name printed.
fair_twins="find . -type d -name '.?*' -prune -o ! -type d -printf '%f\\n' | sort -f | uniq -Di"
seed=${SEED:-2215}
export TZ=UTC

for t in quibb twindle; do
  [ -x "$bin/$t" ] || { echo "missing $bin/$t (build first, or set KORVANE_BIN)" >&2; exit 1; }
done
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
. "$here/bench_common.sh"
if [ -n "${TREE:-}" ]; then
  tree=$(cd "$TREE" && pwd)
else
  bench_tree "$dir" "$seed"
fi
export KORVANE_DRIVES="C=$tree"
cd "$tree"

bench_pin

q=$(printf '%q' "$pattern")
fields="%M %Tm/%Td/%Ty %TI:%TM%Tp %8s  %p\\n"
echo "tree: $tree ($(find "$tree" -type d | wc -l) directories, $(find "$tree" -type f | wc -l) files)"
echo "TZ=$TZ, LC_ALL=${LC_ALL:-} LANG=${LANG:-}, $runs runs, $(nproc) cores, every command run as: ${pin:-(not pinned)}"
printf '%-58s %8s  %8s\n' "command" "best" "median"
engine=${FIND_BENCH:-$bin/find_bench}
have_bfs=$(command -v bfs >/dev/null 2>&1 && echo 1 || true)
have_engine=$([ -x "$engine" ] && echo 1 || true)
# The Find list's default columns and the nearest fields find prints (it has no EA sizes).
ffields="%M %Tm/%Td/%Ty %TH:%TM %8s %p\\n"
before=${BEFORE:-}
[ -n "$before" ] && add_row "quibb $pattern (before)" "'$before/quibb' $q"
add_row "quibb $pattern" "'$bin/quibb' $q"
add_row "find -xdev -iname $pattern -printf (same fields)" "find . -xdev -iname $q -printf '$fields'"
[ -n "$have_bfs" ] && add_row "bfs -xdev -iname $pattern -printf (same fields)" "bfs . -xdev -iname $q -printf '$fields'"
if command -v fdfind >/dev/null 2>&1; then
  add_row "fdfind -j1 -HI -g -i $pattern (paths only)" "fdfind -j1 -HI -g -i $q ."
fi
[ -n "$before" ] && add_row "quibb (every entry, before)" "'$before/quibb'"
add_row "quibb (every entry)" "'$bin/quibb'"
add_row "find -xdev -printf (every entry, same fields)" "find . -xdev -mindepth 1 -printf '$fields'"
[ -n "$have_bfs" ] && add_row "bfs -xdev -printf (every entry, same fields)" "bfs . -xdev -mindepth 1 -printf '$fields'"
[ -n "$before" ] && add_row "twindle (before)" "'$before/twindle'"
add_row "twindle" "'$bin/twindle'"
add_row "find -type f -printf '%f\\n' | sort -f | uniq -di" "find . -type f -printf '%f\\n' | sort -f | uniq -di"
add_row "find (dot dirs pruned, links kept) | sort -f | uniq -Di" "$fair_twins"
[ -n "$have_bfs" ] && add_row "bfs -type f -printf '%f\\n' | sort -f | uniq -di" "bfs . -type f -printf '%f\\n' | sort -f | uniq -di"
[ -n "$before" ] && add_row "twindle /S (before)" "'$before/twindle' /S"
add_row "twindle /S" "'$bin/twindle' /S"
if [ -n "$have_engine" ]; then
  add_row "Find engine * (every entry, default columns)" "'$engine' '$tree' '*'"
  add_row "Find engine $pattern (default columns)" "'$engine' '$tree' $q"
  add_row "find -xdev -mindepth 1 -printf (Find's fields)" "find . -xdev -mindepth 1 -printf '$ffields'"
  add_row "find -xdev -iname $pattern -printf (Find's fields)" "find . -xdev -iname $q -printf '$ffields'"
fi
run_rows

# System calls per directory of the tree, as strace -c -f counts them (the calls, not the time).
if [ -n "${STRACE:-}" ] && command -v strace >/dev/null 2>&1; then
  dirs=$(find "$tree" -type d | wc -l)
  per_dir() {
    local label=$1 cmd=$2 log
    log=$(mktemp)
    strace -c -f -o "$log" bash -c "$cmd" >/dev/null 2>&1 || true
    awk -v d="$dirs" -v l="$label" '$1 ~ /^[0-9.]+$/ && $4 ~ /^[0-9]+$/ && $NF != "total" {
        c[$NF] = $4; t += $4 }
      END { printf "%-40s %7.2f calls a directory:", l, t / d
            for (k in c) if (c[k] / d >= 0.05) printf " %s %.2f", k, c[k] / d; printf "\n" }' "$log"
    rm -f "$log"
  }
  echo "system calls per directory ($dirs directories):"
  per_dir "quibb $pattern" "'$bin/quibb' $q"
  per_dir "quibb (every entry)" "'$bin/quibb'"
  per_dir "twindle" "'$bin/twindle'"
  [ -n "$have_engine" ] && per_dir "Find engine $pattern" "'$engine' '$tree' $q"
  per_dir "find -xdev -iname $pattern -printf" "find . -xdev -iname $q -printf '$fields'"
fi
