#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CPU time, wake-ups, system calls and memory of a running korvane with every monitor on, over
# BENCH_SECONDS (120), beside conky and i3status configured for the same monitors as far as
# they have them. All run one after the other on one Xvfb display with openbox, each pinned
# to CPU (default 0; XCPU pins the X server and openbox apart from them); conky, i3status and
# strace are installed from Debian here and nowhere else. A second korvane (an earlier build)
# may be given to compare in the same run. ROUNDS (1) repeats the whole sequence, so that the
# programs take turns over a longer run and share the machine's changing load alike. CONKY=0
# leaves conky out; FLOOR=1 adds the least a once-a-second line can cost here
# (bench/korvane_floor.cpp: a program that only wakes each second, and one that also puts a
# few cells' pixels into an X window), as two more programs taking their turns. Prints a
# table for docs/bench.md (a row per program and round, then each program's mean).
# Usage: bench/korvane_bench.sh [build/bin/korvane [other-korvane]]
set -euo pipefail
cd "$(dirname "$0")/.."
export BENCH_SECONDS=${BENCH_SECONDS:-120}
export STRACE_SECONDS=${STRACE_SECONDS:-30}
export ROUNDS=${ROUNDS:-1}
if [ -z "${KORVANE_BENCH_INSIDE:-}" ]; then
    KORVANE=$(realpath "${1:-build/bin/korvane}")
    KORVANE_OTHER=${2:+$(realpath "$2")}
    export KORVANE KORVANE_OTHER
    source bench/korvane_common.sh
    apt_need xvfb xauth openbox x11-utils conky-std i3status fonts-dejavu-core strace
    export KORVANE_BENCH_INSIDE=1
    xpin=()
    if [ -n "${XCPU:-}" ]; then xpin=(taskset -c "$XCPU"); fi
    exec "${xpin[@]}" xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" bash "$0"
fi
source bench/korvane_common.sh
unset QT_QPA_PLATFORM
export TZ=UTC  # the same time zone for every program: none re-reads /etc/localtime
work=$(mktemp -d /tmp/korvane-bench-XXXXXX)
pids=()
trap 'kill "${pids[@]}" $WM_PID 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
start_wm
pin="taskset -c ${CPU:-0}"
rows=$work/rows
# The X server of this display: the one xvfb-run started, whose display number is ours.
xserver=$(pgrep -f "^Xvfb ${DISPLAY} " | head -1 || true)

# CPU nanoseconds of every live thread of PID (exact, unlike the clock ticks of /proc/PID/stat).
cpu_ns() {
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d", s }'
}
# Context switches of every live thread of PID: each is the thread going to sleep or being
# put off the CPU, so their rate is the rate of wake-ups.
switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null |
        awk '/^(non)?voluntary_ctxt_switches:/ { s += $2 } END { printf "%d", s }'
}

# measure NAME PID: after a 5-second warm-up, CPU ms a minute of the program and of the X
# server, wake-ups a second, then system calls a second under strace over STRACE_SECONDS,
# and its memory.
measure() {
    local name=$1 pid=$2
    sleep 5
    local c0 x0 w0 c1 x1 w1
    c0=$(cpu_ns "$pid"); w0=$(switches "$pid"); x0=$(cpu_ns "${xserver:-self}")
    sleep "$BENCH_SECONDS"
    c1=$(cpu_ns "$pid"); w1=$(switches "$pid"); x1=$(cpu_ns "${xserver:-self}")
    local rss pss dirty
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
    pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")
    dirty=$(awk '/^Private_Dirty:/ {print $2}' "/proc/$pid/smaps_rollup")
    timeout -s INT "$STRACE_SECONDS" strace -c -f -q -p "$pid" -o "$work/strace.$name" \
        >/dev/null 2>&1 || true
    local calls
    calls=$(awk '$NF == "total" { print $4 }' "$work/strace.$name")
    awk -v n="$name" -v c=$((c1 - c0)) -v x=$((x1 - x0)) -v w=$((w1 - w0)) -v s="$BENCH_SECONDS" \
        -v k="${calls:-0}" -v ks="$STRACE_SECONDS" -v r="$rss" -v p="$pss" -v u="$dirty" \
        'BEGIN { printf "| %-14s | %7.1f | %7.1f | %6.2f | %7.1f | %6.1f MB | %6.1f MB | %6.1f MB |\n",
                 n, c / 1e6 * 60 / s, x / 1e6 * 60 / s, w / s, k / ks, r / 1024, p / 1024, u / 1024 }' |
        tee -a "$rows"
}

run_korvane() {
    local name=$1 program=$2
    KORVANE=$program settings_all_on "$work/$name"
    KORVANE=$program KORVANE_PIN=$pin start_korvane "$work/$name"
    pids+=("$KORVANE_PID")
    measure "$name" "$KORVANE_PID"
    kill -TERM "$KORVANE_PID"; wait "$KORVANE_PID" || true
}


cat >"$work/conky.conf" <<'CONF'
conky.config = {
    out_to_x = true, own_window = true, own_window_type = 'normal', alignment = 'top_left',
    minimum_width = 1280, maximum_width = 1280, update_interval = 1, double_buffer = true,
    use_xft = true, font = 'DejaVu Sans Mono:size=9', background = false,
}
conky.text = [[${time %a %b %d %H:%M}|${uptime_short}|${if_match "${key_caps_lock}" == "On"}C${endif}${if_match "${key_num_lock}" == "On"}N${endif}|${processes}p ${threads}t|${fs_free /}|${swap}|${membar 8,60} ${memeasyfree}|${battery_short}|${cpubar 8,60} ${cpu}%]]
CONF
run_conky() {
    $pin conky -q -c "$work/conky.conf" >/dev/null 2>&1 &
    local pid=$!
    pids+=("$pid")
    measure conky "$pid"
    kill "$pid"; wait "$pid" 2>/dev/null || true
}

cat >"$work/i3status.conf" <<'CONF'
general { output_format = "none" interval = 1 }
order += "tztime local"
order += "read_file uptime"
order += "disk /"
order += "memory"
order += "battery all"
order += "cpu_usage"
tztime local { format = "%a %b %d %H:%M" }
read_file uptime { path = "/proc/uptime" }
disk "/" { format = "%avail" }
memory { format = "%available" }
battery all { format = "%percentage" }
cpu_usage { format = "%usage" }
CONF
if [ "${FLOOR:-0}" = 1 ]; then
    c++ -O2 -std=c++20 -o "$work/floor" bench/korvane_floor.cpp -lX11
fi
run_floor() {
    $pin "$work/floor" "$1" >/dev/null 2>&1 &
    local pid=$!
    pids+=("$pid")
    measure "floor-$1" "$pid"
    kill "$pid"; wait "$pid" 2>/dev/null || true
}

run_i3status() {
    $pin i3status -c "$work/i3status.conf" >/dev/null 2>&1 &
    local pid=$!
    pids+=("$pid")
    measure i3status "$pid"
    kill "$pid"; wait "$pid" 2>/dev/null || true
}

echo "| program        | CPU ms/min | X server ms/min | wake-ups/s | syscalls/s | RSS | PSS | private dirty |"
echo "|----------------|-----------:|----------------:|-----------:|-----------:|----:|----:|--------------:|"
for _ in $(seq "$ROUNDS"); do
    run_korvane korvane "$KORVANE"
    run_i3status
    if [ -n "$KORVANE_OTHER" ]; then run_korvane korvane-other "$KORVANE_OTHER"; fi
    if [ "${CONKY:-1}" != 0 ]; then run_conky; fi
    if [ "${FLOOR:-0}" = 1 ]; then run_floor sleep; run_floor x11; fi
done
if ((ROUNDS > 1)); then
    echo
    echo "Mean of $ROUNDS rounds:"
    echo
    echo "| program        | CPU ms/min | X server ms/min | wake-ups/s | syscalls/s | RSS | PSS | private dirty |"
    echo "|----------------|-----------:|----------------:|-----------:|-----------:|----:|----:|--------------:|"
    awk -F'|' '{ n = $2; gsub(/ /, "", n); if (!(n in k)) o[++m] = n; k[n]++
                 for (i = 3; i <= 9; ++i) { v = $i; sub(/MB/, "", v); t[n, i] += v } }
        END { for (j = 1; j <= m; ++j) { n = o[j]; c = k[n]
                  printf "| %-14s | %7.1f | %7.1f | %6.2f | %7.1f | %6.1f MB | %6.1f MB | %6.1f MB |\n",
                         n, t[n, 3] / c, t[n, 4] / c, t[n, 5] / c, t[n, 6] / c, t[n, 7] / c,
                         t[n, 8] / c, t[n, 9] / c } }' "$rows"
fi
