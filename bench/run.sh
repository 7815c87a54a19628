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
. "$here/bench_common.sh"
bench_tree "$dir" "$seed"
export KORVANE_DRIVES="C=$tree"
cd "$tree"

bench_pin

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
