#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A compositor that takes the connection and never answers (hung, or stopped with SIGSTOP):
# korvane's look at it is bounded, so the start goes on (the line a window, offscreen here)
# instead of waiting for ever.
set -u
korvane=$1
source "$(dirname "$0")/../korvane_script.sh"
command -v python3 >/dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
start_work silent
mkdir -m 700 "$work/run" "$work/start"
python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(sys.argv[1]); s.listen(8)
held = []
while True:
    c, _ = s.accept()
    held.append(c)  # read nothing, answer nothing
' "$work/run/wayland-silent" &
pids+=($!)
wait_for 10 test -S "$work/run/wayland-silent" || fail "no socket"
(cd "$work/start" && exec env XDG_RUNTIME_DIR="$work/run" WAYLAND_DISPLAY=wayland-silent \
    QT_QPA_PLATFORM=offscreen KORVANE_DRIVES="C=$work/start" "$korvane") >"$work/korvane.log" 2>&1 &
pids+=($!)
wait_for 30 test -s "$work/start/korvane.pgm" || fail "the start waits on the silent compositor: $(cat "$work/korvane.log")"
echo PASS
