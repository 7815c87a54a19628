#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# From exec to the status line's map and to the first pixel of its text on the screen, in one
# run each, with every monitor on, on a 1280-pixel Xvfb screen with openbox; korvane pinned to
# CPU (default 0), beside conky showing a line of the same kind (installed from Debian here
# and nowhere else). A second korvane (an earlier build) may be given. The programs take
# turns, A B C A B C, for ROUNDS (5) rounds. Prints a row per run and each program's median.
# Usage: bench/korvane_firstpaint.sh [build/bin/korvane [other-korvane]]
set -euo pipefail
cd "$(dirname "$0")/.."
export ROUNDS=${ROUNDS:-5}
if [ -z "${KORVANE_BENCH_INSIDE:-}" ]; then
    KORVANE=$(realpath "${1:-build/bin/korvane}")
    KORVANE_OTHER=${2:+$(realpath "$2")}
    export KORVANE KORVANE_OTHER
    source bench/korvane_common.sh
    apt_need xvfb xauth openbox x11-utils libx11-dev fonts-dejavu-core conky-std
    export KORVANE_BENCH_INSIDE=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" bash "$0"
fi
source bench/korvane_common.sh
unset QT_QPA_PLATFORM
work=$(mktemp -d /tmp/korvane-firstpaint-XXXXXX)
trap 'kill $WM_PID 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
c++ -O2 -std=c++20 -o "$work/firstpaint" bench/korvane_firstpaint.cpp -lX11
start_wm
programs=(new)
KORVANE=$KORVANE settings_all_on "$work/new"
if [ -n "$KORVANE_OTHER" ]; then
    programs+=(old)
    KORVANE=$KORVANE_OTHER settings_all_on "$work/old"
fi
programs+=(conky)
cat >"$work/conky.conf" <<'CONF'
conky.config = {
    out_to_x = true, own_window = true, own_window_type = 'normal', alignment = 'top_left',
    own_window_title = 'Conky Line', own_window_colour = 'white', default_color = 'black',
    minimum_width = 1280, maximum_width = 1280, update_interval = 1, double_buffer = true,
    use_xft = true, font = 'DejaVu Sans Mono:size=9', background = false,
};
conky.text = [[${time %a %b %d %H:%M}|${uptime_short}|${processes}p ${threads}t|${fs_free /}|${swap}|${membar 8,60} ${memeasyfree}|${cpubar 8,60} ${cpu}%]]
CONF
echo "| program | round | exec to map (ms) | exec to text (ms) | text after map (ms) |"
echo "|---|---|---|---|---|"
for round in $(seq "$ROUNDS"); do
    for name in "${programs[@]}"; do
        if [ "$name" = conky ]; then
            read -r map text < <("$work/firstpaint" "Conky Line" taskset -c "${CPU:-0}" \
                conky -q -c "$work/conky.conf" 2>/dev/null)
        else
            program=$KORVANE
            [ "$name" = old ] && program=$KORVANE_OTHER
            dir=$work/$name
            read -r map text < <(cd "$dir" && XDG_RUNTIME_DIR=$dir/run \
                KORVANE_DRIVES="C=$dir;D=/" "$work/firstpaint" "Korvane Status" \
                taskset -c "${CPU:-0}" "$program" 2>/dev/null)
        fi
        echo "$name $map $text" >>"$work/rows"
        awk -v n="$name" -v r="$round" -v m="$map" -v t="$text" \
            'BEGIN { printf "| %s | %d | %.1f | %.1f | %.1f |\n", n, r, m, t, t - m }'
        sleep 0.5  # the X server lets the ended program's windows go
    done
done
for name in "${programs[@]}"; do
    awk -v n="$name" '$1 == n { m[++k] = $2; t[k] = $3; d[k] = $3 - $2 }
        function median(a, k,   i, j, x) {
            for (i = 2; i <= k; ++i) { x = a[i]; for (j = i - 1; j > 0 && a[j] > x; --j) a[j + 1] = a[j]; a[j + 1] = x }
            return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2 }
        END { printf "| %s | median | %.1f | %.1f | %.1f |\n", n, median(m, k), median(t, k), median(d, k) }' \
        "$work/rows"
done
