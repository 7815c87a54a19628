#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A Wayland desktop without the layer shell (weston here, GNOME alike), with XWayland's X
# display beside it (an Xvfb with openbox stands in): korvane sends the toolkit to X, where
# the line can be a dock, instead of becoming a plain window of the compositor. The session
# says it is Wayland (XDG_SESSION_TYPE), which would make Qt pick Wayland by itself.
set -u
korvane=$1
source "$(dirname "$0")/../korvane_script.sh"
for tool in weston Xvfb openbox wmctrl xprop; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

start_work nolayer
mkdir -m 700 "$work/run" "$work/start"
export XDG_RUNTIME_DIR=$work/run
# The X server takes a display number nobody has (-displayfd), unlike xvfb-run -a, which
# can pick one another test is taking at the same moment; -noreset, so that a client does not
# meet the server resetting.
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(head -1 "$work/display")
weston --backend=headless-backend.so --socket=wayland-k --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
wait_for 20 test -S "$work/run/wayland-k" || fail "weston did not start: $(cat "$work/weston.log")"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
# openbox names itself a moment before it manages windows: its work area says it does.
wait_for 20 sh -c "xprop -root _NET_WORKAREA | grep -q =" || fail "no window manager"

(cd "$work/start" && unset QT_QPA_PLATFORM && exec env WAYLAND_DISPLAY=wayland-k \
    XDG_SESSION_TYPE=wayland KORVANE_DRIVES="C=$work/start" "$korvane") >"$work/korvane.log" 2>&1 &
k=$!
pids+=("$k")
on_x() { wmctrl -l 2>/dev/null | grep -q "Korvane Status"; }
wait_for 20 on_x || fail "the line is not on the X display: $(cat "$work/korvane.log"); \
korvane $(kill -0 "$k" 2>/dev/null && echo "runs: $(cat /proc/$k/wchan)" || echo ended); \
windows: $(wmctrl -l 2>&1)"
echo PASS
