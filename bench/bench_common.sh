# SPDX-License-Identifier: MIT
# Shared by the bench scripts (sourced): the generated tree, one-CPU pinning and the timing
# table. The caller sets `here` (this folder) and `runs`.

# bench_tree DIR SEED: DIR/tree from gentree.cpp (20,000 directories, 200,000 files, 5 %
# repeated names), made once per seed and kept for later runs; sets `tree`.
bench_tree() {
  local dir=$1 seed=$2
  tree=$dir/tree
  if [ ! -e "$dir/tree.seed-$seed" ]; then
    rm -rf "$tree" "$dir"/tree.seed-*
    c++ -O2 -std=c++20 -o "$dir/gentree" "$here/gentree.cpp"
    "$dir/gentree" "$tree" 20000 200000 5 "$seed"
    touch "$dir/tree.seed-$seed"
  fi
}

# bench_pin: every timed command, and everything it starts, on one CPU (CPU, default 0), so
# that nothing in it works in parallel and each side of a comparison has the same machine.
bench_pin() {
  pin=
  if command -v taskset >/dev/null 2>&1; then
    pin="taskset -c ${CPU:-0} "
  fi
}

# best and median of $runs timed runs of "$1" (a shell command line), after one warm-up
measure() {
  local cmd=$1 i t0 t1 times=()
  ${pin:-} bash -c "$cmd" >/dev/null 2>&1
  for ((i = 0; i < runs; i++)); do
    t0=$EPOCHREALTIME
    ${pin:-} bash -c "$cmd" >/dev/null 2>&1
    t1=$EPOCHREALTIME
    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%6.3f s  %6.3f s", t[1], t[int((NR + 1) / 2)] }'
}

# row LABEL CMD: one line of the table, the label padded to $row_width (default 58)
row() {
  local label=$1 cmd=$2 lines
  lines=$(bash -c "$cmd" 2>/dev/null | wc -l)
  printf "%-${row_width:-58}s %s  %8d lines\n" "$label" "$(measure "$cmd")" "$lines"
}

# Interleaved rows: add_row LABEL CMD queues a command, run_rows times every queued command once
# a round, in order (A B C A B C ...), for $runs rounds after one untimed round, so that a
# change of the machine's load falls on every command alike; it prints best and median of each.
queued_labels=()
queued_cmds=()
add_row() {
  queued_labels+=("$1")
  queued_cmds+=("$2")
}
run_rows() {
  local n=${#queued_cmds[@]} i r t0 t1 lines
  local -a times
  for ((i = 0; i < n; i++)); do ${pin:-} bash -c "${queued_cmds[i]}" >/dev/null 2>&1; done
  for ((r = 0; r < runs; r++)); do
    for ((i = 0; i < n; i++)); do
      t0=$EPOCHREALTIME
      ${pin:-} bash -c "${queued_cmds[i]}" >/dev/null 2>&1
      t1=$EPOCHREALTIME
      times[i]+="$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }') "
    done
  done
  for ((i = 0; i < n; i++)); do
    lines=$(bash -c "${queued_cmds[i]}" 2>/dev/null | wc -l)
    printf "%-${row_width:-58}s %s  %8d lines\n" "${queued_labels[i]}" \
      "$(tr ' ' '\n' <<<"${times[i]}" | grep . | sort -n | awk '{ t[NR] = $1 } END { printf "%6.3f s  %6.3f s", t[1], t[int((NR + 1) / 2)] }')" "$lines"
  done
  queued_labels=()
  queued_cmds=()
}
