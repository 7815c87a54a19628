#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# korvane's CPU time a minute with every monitor on, on X11 (a 1280 x 1024 Xvfb with openbox,
# the line an X window) beside Wayland (a headless sway of the same size, the line a layer
# surface), taking turns (X11, Wayland, X11, ...) for ROUNDS (3) rounds of BENCH_SECONDS (60)
# after a 5-second warm-up. korvane is pinned to CPU (0), the display servers to SERVER_CPU
# (1). sway refuses root: as root, both korvanes run as nobody, alike. Prints a row per run
# and the means for docs/bench.md.
# Usage: bench/korvane_wayland_bench.sh [build/bin/korvane]
set -euo pipefail
cd "$(dirname "$0")/.."
KORVANE=$(realpath "${1:-build/bin/korvane}")
ROUNDS=${ROUNDS:-3} RUN=${BENCH_SECONDS:-60} CPU=${CPU:-0} SERVER_CPU=${SERVER_CPU:-1}
source bench/korvane_common.sh
apt_need xvfb xauth openbox x11-utils sway fonts-dejavu-core
work=$(mktemp -d /tmp/korvane-wlbench-XXXXXX)
chmod 755 "$work"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
as=()
if [ "$(id -u)" -eq 0 ]; then as=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi

# The same settings for both: every monitor on.
QT_QPA_PLATFORM=offscreen settings_all_on "$work/start"
cp -r "$work/start" "$work/start.orig"
[ ${#as[@]} -eq 0 ] || chown -R 65534:65534 "$work"

cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%d", s }'; }
# measure NAME PID: CPU ms a minute of the process over RUN seconds after the warm-up.
measure() {
    sleep 5
    local c0 c1
    c0=$(cpu_ns "$2")
    sleep "$RUN"
    c1=$(cpu_ns "$2")
    awk -v n="$1" -v c=$((c1 - c0)) -v s="$RUN" 'BEGIN { printf "| %-8s | %7.1f |\n", n, c / 1e6 * 60 / s }' |
        tee -a "$work/rows"
}
fresh_start() {
    rm -rf "$work/start" && cp -r "$work/start.orig" "$work/start"
    mkdir -p "$work/run" && chmod 700 "$work/run"
    [ ${#as[@]} -eq 0 ] || chown -R 65534:65534 "$work/start" "$work/run"
}
korvane_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work/run"
             HOME="$work/run" TZ=UTC KORVANE_DRIVES="C=$work/start;D=/")

x11_run() {
    fresh_start
    local n=$1
    # The X server as root (xvfb-run), its clients as the bench's user.
    taskset -c "$SERVER_CPU" Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -ac >/dev/null 2>&1 &
    local x=$!
    pids+=("$x")
    for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    DISPLAY=:$n taskset -c "$SERVER_CPU" "${as[@]}" env HOME="$work/run" openbox --sm-disable >/dev/null 2>&1 &
    local wm=$!
    pids+=("$wm")
    for _ in $(seq 100); do DISPLAY=:$n xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
    (cd "$work/start" && exec taskset -c "$CPU" "${as[@]}" "${korvane_env[@]}" DISPLAY=":$n" \
        QT_QPA_PLATFORM=xcb "$KORVANE") >"$work/x11.log" 2>&1 &
    local k=$!
    measure X11 "$k"
    kill "$k" "$wm" "$x"
    wait "$k" "$wm" "$x" 2>/dev/null || true
}

wayland_run() {
    fresh_start
    printf 'output HEADLESS-1 mode 1280x1024 position 0 0\nxwayland disable\n' >"$work/sway.conf"
    chmod 644 "$work/sway.conf"
    taskset -c "$SERVER_CPU" "${as[@]}" "${korvane_env[@]}" WLR_BACKENDS=headless \
        WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=1 \
        sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
    local s=$!
    pids+=("$s")
    for _ in $(seq 100); do compgen -G "$work/run/wayland-?" >/dev/null && break; sleep 0.1; done
    local display
    display=$(basename "$(compgen -G "$work/run/wayland-?" | head -1)")
    (cd "$work/start" && exec taskset -c "$CPU" "${as[@]}" "${korvane_env[@]}" \
        WAYLAND_DISPLAY="$display" QT_QPA_PLATFORM=wayland "$KORVANE") >"$work/wl.log" 2>&1 &
    local k=$!
    measure Wayland "$k"
    kill "$k" "$s"
    wait "$k" "$s" 2>/dev/null || true
}

echo "| display  | CPU ms/min |"
echo "|----------|------------|"
for r in $(seq "$ROUNDS"); do
    x11_run $((90 + r))
    wayland_run
done
awk -F'|' '{ sum[$2] += $3; n[$2]++ } END { for (k in sum) printf "| mean %s | %7.1f |\n", k, sum[k] / n[k] }' "$work/rows"
