#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# twindle against the peer a user would pick for it, on two generated trees (200,000 files in
# 20,000 directories and 1,000,000 in 100,000, seed 2215, 5 % repeated names), interleaved:
# each round runs every command once in turn (A B A B ...), RUNS rounds (default 3) after one
# untimed round, every command and each stage of the pipeline pinned to CPU (default 0).
#
#   bench/twindle_bench.sh DIR        (DIR keeps the trees for later runs)
#
# KORVANE_BIN (default build/bin) is the twindle timed; BEFORE=DIR adds DIR/twindle, e.g. a
# build of the commit before a change, to the same rounds. The peer: find with dot directories
# pruned and links kept, `-printf '%f\n' | sort -f | uniq -Di`, which prints as many lines as
# twindle counts copies (checked).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
dir=${1:?usage: bench/twindle_bench.sh DIR}
bin=${KORVANE_BIN:-$top/build/bin}
runs=${RUNS:-3}
export TZ=UTC
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
. "$here/bench_common.sh"
bench_pin
peer="find . -type d -name '.?*' -prune -o ! -type d -printf '%f\\n' | sort -f | uniq -Di"
c++ -O2 -std=c++20 -o "$dir/gentree" "$here/gentree.cpp"
echo "LC_ALL=${LC_ALL:-} LANG=${LANG:-}, $runs rounds, $(nproc) cores, every command run as: ${pin:-(not pinned)}"
for shape in "200k 20000 200000" "1m 100000 1000000"; do
  read -r name dirs files <<<"$shape"
  tree=$dir/t$name
  [ -e "$dir/t$name.seed-2215" ] || { rm -rf "$tree"; "$dir/gentree" "$tree" "$dirs" "$files" 5 2215 >/dev/null; touch "$dir/t$name.seed-2215"; }
  export KORVANE_DRIVES="C=$tree"
  cd "$tree"
  copies=$("$bin/twindle" | sed -n 's/^Duplicate files: //p')
  lines=$(bash -c "$peer" | wc -l)
  [ "$copies" = "$lines" ] || { echo "twindle counts $copies copies, the peer prints $lines" >&2; exit 1; }
  echo "tree $name: $dirs directories, $files files, $copies copies"
  printf '%-58s %8s  %8s\n' "command" "best" "median"
  [ -n "${BEFORE:-}" ] && add_row "twindle (before)" "'$BEFORE/twindle'"
  add_row "twindle" "'$bin/twindle'"
  add_row "find (dot dirs pruned, links kept) | sort -f | uniq -Di" "$peer"
  run_rows
done
