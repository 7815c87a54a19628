#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How fast a second copy of korvane ends while one runs: the launcher `korvane` (the claim
# before any of the toolkit is loaded) against `korvane-status` started directly (the same
# claim, after the dynamic loader has mapped Qt and its libraries), on an Xvfb display
# (the X selection) and under offscreen (the lock file). Median and minimum of 50 starts each,
# pinned to one CPU. Prints a table for docs/bench.md.
# Usage: bench/second_copy_bench.sh [build/bin/korvane]
set -euo pipefail
cd "$(dirname "$0")/.."
KORVANE=$(realpath "${1:-build/bin/korvane}")
export KORVANE
if [ "${2:-}" != --inside ]; then
    source bench/korvane_common.sh
    apt_need xvfb xauth
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" bash "$0" "$KORVANE" --inside
fi
work=$(mktemp -d /tmp/korvane-second-XXXXXX)
first=
trap '[ -n "$first" ] && kill "$first" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
cpu=${BENCH_CPU:-$(($(nproc) - 1))}

# row PLATFORM: a first copy, then the second copies timed.
row() {
    local platform=$1
    mkdir -p "$work/$platform/run" && chmod 700 "$work/$platform/run"
    export XDG_RUNTIME_DIR=$work/$platform/run KORVANE_DRIVES="C=$work/$platform"
    if [ "$platform" = offscreen ]; then export QT_QPA_PLATFORM=offscreen; else unset QT_QPA_PLATFORM; fi
    (cd "$work/$platform" && exec "$KORVANE") >"$work/$platform.log" 2>&1 &
    first=$!
    for _ in $(seq 100); do [ -s "$work/$platform/korvane.pgm" ] && break; sleep 0.1; done
    sleep 1
    taskset -c "$cpu" python3 - "$KORVANE" "$(dirname "$KORVANE")/korvane-status" "$platform" <<'PY'
import os, statistics, sys, time
def timed(program, n=50):
    ts = []
    for _ in range(n):
        t = time.perf_counter()
        pid = os.posix_spawn(program, [program], os.environ)
        _, status = os.waitpid(pid, 0)
        ts.append((time.perf_counter() - t) * 1000)
        assert os.waitstatus_to_exitcode(status) == 1, "the second copy did not end with 1"
    return statistics.median(ts), min(ts)
for name, program in (("korvane (launcher)", sys.argv[1]), ("korvane-status", sys.argv[2])):
    med, low = timed(program)
    print(f"| {sys.argv[3]:9} | {name:18} | {med:6.1f} ms | {low:6.1f} ms |")
PY
    kill -TERM "$first"
    wait "$first" || true
    first=
}
echo "| display   | second copy        | median    | minimum   |"
echo "|-----------|--------------------|-----------|-----------|"
row x11
row offscreen
