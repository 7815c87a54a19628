#!/usr/bin/env bash
# Times quibb and twindle against the usual Linux commands on one generated tree.
#
#   bench/run.sh DIR [PATTERN]
#
# DIR receives the tree (DIR/tree, made once per seed and kept for later runs) and the
# generator. PATTERN (default "*.log") is what quibb, find -iname and fdfind look for.
# Environment: KORVANE_BIN (default build/bin), RUNS (default 5), SEED (default 2215),
# CPU (default 0: every command, the tools and each stage of the pipelines, runs on that one
# CPU).
# Every command runs with the same TZ, from a warm cache (one untimed run first), output to
# /dev/null; the figure is the best and the median wall time of RUNS runs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
dir=${1:?usage: bench/run.sh DIR [PATTERN]}
pattern=${2:-*.log}
bin=${KORVANE_BIN:-$top/build/bin}
runs=${RUNS:-5}
seed=${SEED:-2215}
export TZ=UTC

for t in quibb twindle; do
  [ -x "$bin/$t" ] || { echo "missing $bin/$t (build first, or set KORVANE_BIN)" >&2; exit 1; }
done
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
tree=$dir/tree
if [ ! -e "$dir/tree.seed-$seed" ]; then
  rm -rf "$tree" "$dir"/tree.seed-*
  c++ -O2 -std=c++20 -o "$dir/gentree" "$here/gentree.cpp"
  "$dir/gentree" "$tree" 20000 200000 5 "$seed"
  touch "$dir/tree.seed-$seed"
fi
export KORVANE_DRIVES="C=$tree"
cd "$tree"

# Every command and everything it starts runs on one CPU, so that nothing in it works in
# parallel and each side of a comparison has the same machine.
pin=
if command -v taskset >/dev/null 2>&1; then
  pin="taskset -c ${CPU:-0} "
fi

# best and median of $runs timed runs of "$@" (a shell command line), after one warm-up
measure() {
  local cmd=$1 i t0 t1 times=()
  $pin bash -c "$cmd" >/dev/null 2>&1
  for ((i = 0; i < runs; i++)); do
    t0=$EPOCHREALTIME
    $pin bash -c "$cmd" >/dev/null 2>&1
    t1=$EPOCHREALTIME
    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%6.3f s  %6.3f s", t[1], t[int((NR + 1) / 2)] }'
}

row() {
  local label=$1 cmd=$2 lines
  lines=$(bash -c "$cmd" 2>/dev/null | wc -l)
  printf '%-58s %s  %8d lines\n' "$label" "$(measure "$cmd")" "$lines"
}

q=$(printf '%q' "$pattern")
fields="%M %Tm/%Td/%Ty %TI:%TM%Tp %8s  %p\\n"
echo "tree: $tree ($(find "$tree" -type d | wc -l) directories, $(find "$tree" -type f | wc -l) files)"
echo "TZ=$TZ, LC_ALL=${LC_ALL:-} LANG=${LANG:-}, $runs runs, $(nproc) cores, every command run as: ${pin:-(not pinned)}"
printf '%-58s %8s  %8s\n' "command" "best" "median"
row "quibb $pattern" "'$bin/quibb' $q"
row "find -xdev -iname $pattern -printf (same fields)" "find . -xdev -iname $q -printf '$fields'"
if command -v fdfind >/dev/null 2>&1; then
  row "fdfind -j1 -HI -g -i $pattern (paths only)" "fdfind -j1 -HI -g -i $q ."
fi
row "quibb (every entry)" "'$bin/quibb'"
row "find -xdev -printf (every entry, same fields)" "find . -xdev -mindepth 1 -printf '$fields'"
row "twindle" "'$bin/twindle'"
row "find -type f -printf '%f\\n' | sort -f | uniq -di" "find . -type f -printf '%f\\n' | sort -f | uniq -di"
row "twindle /S" "'$bin/twindle' /S"
