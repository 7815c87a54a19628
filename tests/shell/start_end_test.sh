#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# korvane's start and end where the desktop is not what it should be: a DISPLAY with no X
# server there is said (exit code 2) before the toolkit starts; a session bus that is missing
# or never answers does not hold the start; and SIGTERM ends the program within a second even
# while its GUI thread is stuck inside the toolkit, leaving the settings of the last run whole.
set -u
korvane=$1 stuck_bus=$2
source "$(dirname "$0")/../korvane_script.sh"

if [ "${3:-}" != --x11 ]; then
    start_work startend
    mkdir -p "$work/start" "$work/run" && chmod 700 "$work/run"
    export XDG_RUNTIME_DIR=$work/run KORVANE_DRIVES="C=$work/start"
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
    # A display number nobody serves (no socket, no lock).
    n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    for env in "DISPLAY=:$n" "QT_QPA_PLATFORM=xcb"; do
        rc=0
        (cd "$work/start" && env -u DISPLAY "$env" timeout 20 "$korvane") >"$work/nox.log" 2>&1 || rc=$?
        [ "$rc" -eq 2 ] || fail "$env: exit code $rc, not 2: $(cat "$work/nox.log")"
        grep -q "^korvane: .*DISPLAY\|^korvane: cannot open the X display :$n" "$work/nox.log" ||
            fail "$env: not said: $(cat "$work/nox.log")"
        [ -e "$work/start/korvane.ini" ] && fail "$env: settings written without a display"
        echo "$env: exit code 2, $(head -1 "$work/nox.log")"
    done
    for tool in Xvfb python3; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
    done
    export work
    "$(dirname "$0")/../support/x_session.sh" 1280x1024x24 bash "$0" "$korvane" "$stuck_bus" --x11 || exit 1
    echo passed
    exit 0
fi

# On an X server of its own.
pids=()
trap 'for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done' EXIT
start=$work/start
unset DBUS_SESSION_BUS_ADDRESS

# start NAME [ENV...]: korvane in the start folder with the environment given.
start() {
    local name=$1
    shift
    (cd "$start" && exec env "$@" "$korvane") >"$work/$name.log" 2>&1 &
    pid=$!
    pids+=("$pid")
}
ended() { ! kill -0 "$pid" 2>/dev/null; }
# bus NAME MODE: a bus that never serves, at $work/NAME
bus() {
    rm -f "$work/$1" "$work/$1.connections"
    python3 "$stuck_bus" "$work/$1" "$2" &
    pids+=("$!")
    wait_for 10 test -S "$work/$1" || fail "$1: the bus did not start"
}

# No bus at all: the bus library would fork its launcher and wait for it.
mkdir -p "$work/bin"
printf '#!/bin/sh\ntouch "%s/launched"\nexec sleep 60\n' "$work" >"$work/bin/dbus-launch"
chmod +x "$work/bin/dbus-launch"
start nobus PATH="$work/bin:$PATH"
wait_for 20 test -s "$start/korvane.pgm" || fail "no bus: the start was held: $(cat "$work/nobus.log")"
[ -e "$work/launched" ] && fail "no bus: a bus launcher was started"
kill -TERM "$pid"
wait_for 5 ended || fail "no bus: still running 5 s after SIGTERM"
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 0 ] || fail "no bus: SIGTERM: exit code $rc: $(cat "$work/nobus.log")"
echo "no bus: started and ended in order, no launcher forked"

# A bus that accepts and never answers.
bus silent.bus silent
rm -f "$start/korvane.pgm"
start silent DBUS_SESSION_BUS_ADDRESS="unix:path=$work/silent.bus"
wait_for 20 test -s "$start/korvane.pgm" || fail "silent bus: the start was held: $(cat "$work/silent.log")"
kill -TERM "$pid"
wait_for 5 ended || fail "silent bus: still running 5 s after SIGTERM"
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 0 ] || fail "silent bus: SIGTERM: exit code $rc"
grep -q '^MainProf=' "$start/korvane.ini" || fail "silent bus: no whole profile saved"
echo "silent bus: the start went on"

# A bus that answers the first question and then nothing: the toolkit waits inside the
# window's creation for ever. SIGTERM meanwhile ends the program within a second.
bus stall.bus stall
cp "$start/korvane.ini" "$work/before.ini"
start stall DBUS_SESSION_BUS_ADDRESS="unix:path=$work/stall.bus"
wait_for 20 grep -qs stalled "$work/stall.bus.connections" || fail "stall: the toolkit never reached the bus"
sent=$(date +%s%N)
kill -TERM "$pid"
wait_for 5 ended || fail "stall: still running 5 s after SIGTERM (unheard)"
took=$((($(date +%s%N) - sent) / 1000000))
rc=0
wait "$pid" || rc=$?
[ "$rc" -eq 143 ] || fail "stall: exit code $rc, not 143 (ended by the signal): $(cat "$work/stall.log")"
grep -q "did not end within" "$work/stall.log" || fail "stall: not said: $(cat "$work/stall.log")"
cmp -s "$start/korvane.ini" "$work/before.ini" || fail "stall: the settings changed"
grep -q '^MainProf=' "$start/korvane.ini" || fail "stall: the settings are not whole"
echo "stall: SIGTERM ended the stuck start after $took ms; settings as last saved"
