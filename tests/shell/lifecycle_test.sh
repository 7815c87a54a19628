#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program's life as a user sees it: a second copy is refused (exit code 1) while a window
# titled "Korvane Status" exists, and SIGTERM ends the first in order, saving its settings.
# First under offscreen (the program's own switch list), then on an X display with a window
# manager (the manager's client list).
set -u
korvane=$1
source "$(dirname "$0")/../korvane_script.sh"

start_work life

# One run in a start directory of its own: start, refuse a second copy, end by a signal.
life() {
    local dir=$1 signal=$2
    mkdir -p "$dir/run" && chmod 700 "$dir/run"
    export XDG_RUNTIME_DIR=$dir/run KORVANE_DRIVES="C=$dir"
    (cd "$dir" && exec "$korvane") >"$dir/first.log" 2>&1 &
    local first=$!
    pids+=("$first")
    wait_for 20 test -s "$dir/korvane.pgm" || fail "no settings written: $(cat "$dir/first.log")"
    wait_for 20 "${WINDOW_SHOWN[@]}" || fail "no status window listed"
    local rc=0
    (cd "$dir" && timeout 20 "$korvane") >"$dir/second.log" 2>&1 || rc=$?
    [ "$rc" -eq 1 ] || fail "second copy ended with $rc, not 1: $(cat "$dir/second.log")"
    kill -0 "$first" || fail "the first copy died"
    rm "$dir/korvane.ini"
    kill "-$signal" "$first"
    rc=0
    wait "$first" || rc=$?
    [ "$rc" -eq 0 ] || fail "SIG$signal: exit code $rc: $(cat "$dir/first.log")"
    [ -s "$dir/korvane.ini" ] || fail "SIG$signal: settings not saved at the end"
    grep -q '^MainProf=' "$dir/korvane.ini" || fail "SIG$signal: incomplete profile"
}

# On the X display (the script runs itself on an X server of its own with --x11): a window manager's
# client list.
x11_part() {
    unset QT_QPA_PLATFORM
    openbox --sm-disable >/dev/null 2>&1 &
    local wm=$!
    pids+=("$wm")
    # openbox names itself a moment before it manages windows; the work area comes after.
    wait_for 10 sh -c "xprop -root _NET_WORKAREA | grep -q =" || fail "no window manager"
    listed_x11() { wmctrl -l | grep -q "Korvane Status"; }
    local dir=$work/x11
    mkdir -p "$dir/run" && chmod 700 "$dir/run"
    export XDG_RUNTIME_DIR=$dir/run KORVANE_DRIVES="C=$dir"
    (cd "$dir" && exec "$korvane") >"$dir/first.log" 2>&1 &
    local first=$!
    pids+=("$first")
    wait_for 20 listed_x11 || fail "no status window in the client list: $(cat "$dir/first.log")"
    local id width rc=0
    id=$(wmctrl -l | awk '/Korvane Status/ {print $1; exit}')
    width=$(xwininfo -id "$id" | awk '/Width:/ {print $2}')
    [ "$width" = 1280 ] || fail "status window is $width pixels wide, not 1280"
    (cd "$dir" && timeout 20 "$korvane") >"$dir/second.log" 2>&1 || rc=$?
    [ "$rc" -eq 1 ] || fail "X11: second copy ended with $rc: $(cat "$dir/second.log")"
    # Another start directory does not matter: the title does.
    mkdir -p "$work/x11b"
    rc=0
    (cd "$work/x11b" && KORVANE_DRIVES="C=$work/x11b" timeout 20 "$korvane") >/dev/null 2>&1 || rc=$?
    [ "$rc" -eq 1 ] || fail "X11: a copy from another directory ended with $rc"
    kill -TERM "$first"
    rc=0
    wait "$first" || rc=$?
    [ "$rc" -eq 0 ] || fail "X11: SIGTERM exit code $rc"
    echo "X11: refused a second copy beside the window in the client list; width $width"
}

if [ "${2:-}" = --x11 ]; then
    x11_part
    exit 0
fi

# offscreen: the switch list is the program's own.
export QT_QPA_PLATFORM=offscreen
listed_offscreen() { grep -qs "Korvane Status" "$XDG_RUNTIME_DIR"/korvane-switch/* ; }
WINDOW_SHOWN=(listed_offscreen)
life "$work/offscreen" TERM
life "$work/offscreen-int" INT
echo "offscreen: refused a second copy, ended in order on SIGTERM and SIGINT"

# X display with a window manager.
for tool in Xvfb openbox xprop wmctrl xwininfo; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
"$(dirname "$0")/../support/x_session.sh" 1280x1024x24 bash "$0" "$korvane" --x11 || exit 1
echo "passed"
