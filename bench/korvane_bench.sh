#!/usr/bin/env bash
# CPU time and memory of a running korvane with every monitor on, over BENCH_SECONDS (60),
# beside conky and i3status configured for the same monitors as far as they have them. All
# three run on one Xvfb display with openbox; conky and i3status are installed from Debian
# here and nowhere else. Prints a table for docs/bench.md.
# Usage: bench/korvane_bench.sh [build/bin/korvane]
set -euo pipefail
cd "$(dirname "$0")/.."
KORVANE=$(realpath "${1:-build/bin/korvane}")
export KORVANE
SECONDS_RUN=${BENCH_SECONDS:-60}
export BENCH_SECONDS=$SECONDS_RUN
if [ "${2:-}" != --inside ]; then
    source bench/korvane_common.sh
    apt_need xvfb xauth openbox x11-utils conky-std i3status fonts-dejavu-core
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" bash "$0" "$KORVANE" --inside
fi
source bench/korvane_common.sh
unset QT_QPA_PLATFORM
export TZ=UTC  # the same time zone for every program: none re-reads /etc/localtime
work=$(mktemp -d /tmp/korvane-bench-XXXXXX)
pids=()
trap 'kill "${pids[@]}" $WM_PID 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
start_wm
tick=$(getconf CLK_TCK)

# measure NAME PID: CPU seconds used over the run (after a 5-second warm-up), RSS and PSS.
measure() {
    local name=$1 pid=$2
    sleep 5
    read -r -a s0 < <(cut -d' ' -f14,15 "/proc/$pid/stat")
    sleep "$SECONDS_RUN"
    read -r -a s1 < <(cut -d' ' -f14,15 "/proc/$pid/stat")
    local ticks=$(( (s1[0] + s1[1]) - (s0[0] + s0[1]) ))
    local rss pss uss
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
    pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")
    uss=$(awk '/^Private_Dirty:/ {print $2}' "/proc/$pid/smaps_rollup")
    awk -v n="$name" -v t="$ticks" -v hz="$tick" -v s="$SECONDS_RUN" -v r="$rss" -v p="$pss" \
        -v u="$uss" 'BEGIN { printf "| %-9s | %7.2f s | %6.2f %% | %6.1f MB | %6.1f MB | %6.1f MB |\n",
                     n, t / hz, 100 * t / hz / s, r / 1024, p / 1024, u / 1024 }'
}

echo "| program   | CPU time  | of a core | RSS       | PSS       | written   |"
echo "|-----------|-----------|-----------|-----------|-----------|-----------|"

settings_all_on "$work/korvane"
start_korvane "$work/korvane"
pids+=("$KORVANE_PID")
measure korvane "$KORVANE_PID"
kill -TERM "$KORVANE_PID"; wait "$KORVANE_PID" || true

cat >"$work/conky.conf" <<'CONF'
conky.config = {
    out_to_x = true, own_window = true, own_window_type = 'normal', alignment = 'top_left',
    minimum_width = 1280, maximum_width = 1280, update_interval = 1, double_buffer = true,
    use_xft = true, font = 'DejaVu Sans Mono:size=9', background = false,
}
conky.text = [[${time %a %b %d %H:%M}|${uptime_short}|${if_match "${key_caps_lock}" == "On"}C${endif}${if_match "${key_num_lock}" == "On"}N${endif}|${processes}p ${threads}t|${fs_free /}|${swap}|${membar 8,60} ${memeasyfree}|${battery_short}|${cpubar 8,60} ${cpu}%]]
CONF
conky -q -c "$work/conky.conf" >/dev/null 2>&1 &
conky_pid=$!
pids+=("$conky_pid")
measure conky "$conky_pid"
kill "$conky_pid"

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
i3status -c "$work/i3status.conf" >/dev/null 2>&1 &
i3_pid=$!
pids+=("$i3_pid")
measure i3status "$i3_pid"
kill "$i3_pid"
