#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Two copies started at the same moment, ten times: exactly one runs, the other ends with
# exit code 1. Under offscreen (the lock file) and on an X display (the selection).
set -u
korvane=$1
source "$(dirname "$0")/../korvane_script.sh"
start_work onlycopy

alive() { kill -0 "$1" 2>/dev/null; }
# The copy catches SIGTERM (bit 15 of SigCgt) once its toolkit is up; a signal before that
# ends it by the default action, as any program still starting.
catches_term() {
    local mask
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$1/status" 2>/dev/null) && [ -n "$mask" ] &&
        (( (16#$mask >> 14) & 1 ))
}

# ten_times WHERE: the race, each time in a start directory of its own.
ten_times() {
    local where=$1 i
    for i in $(seq 10); do
        local dir=$work/$where-$i
        mkdir -p "$dir/run" && chmod 700 "$dir/run"
        export XDG_RUNTIME_DIR=$work/$where-run KORVANE_DRIVES="C=$dir"
        mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
        cd "$dir"
        "$korvane" >"$dir/a.log" 2>&1 &
        local a=$!
        "$korvane" >"$dir/b.log" 2>&1 &
        local b=$!
        pids+=("$a" "$b")
        cd "$work"
        local end=$((SECONDS + 60))
        while alive "$a" && alive "$b"; do
            ((SECONDS < end)) || fail "$where run $i: both copies run"
            sleep 0.05
        done
        local winner loser
        if alive "$a"; then winner=$a loser=$b; else winner=$b loser=$a; fi
        local rc=0
        wait "$loser" || rc=$?
        [ "$rc" -eq 1 ] || fail "$where run $i: the second copy ended with $rc: $(cat "$dir"/*.log)"
        # The other copy is up once it catches SIGTERM; one that ends first also lost.
        started_or_gone() { catches_term "$1" || ! alive "$1"; }
        wait_for 60 started_or_gone "$winner" ||
            fail "$where run $i: the copy that runs never catches SIGTERM"
        alive "$winner" || fail "$where run $i: no copy runs: $(cat "$dir"/*.log)"
        kill -TERM "$winner"
        gone() { ! alive "$1"; }
        wait_for 60 gone "$winner" ||
            fail "$where run $i: the copy that runs did not end on SIGTERM: $(cat "$dir"/*.log)"
        rc=0
        wait "$winner" || rc=$?
        [ "$rc" -eq 0 ] || fail "$where run $i: the copy that ran ended with $rc"
    done
    echo "$where: ten races, one copy each time"
}

if [ "${2:-}" = --x11 ]; then
    unset QT_QPA_PLATFORM
    ten_times x11
    exit 0
fi

export QT_QPA_PLATFORM=offscreen
ten_times offscreen
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
"$(dirname "$0")/../support/x_session.sh" 1024x768x24 bash "$0" "$korvane" --x11 || exit 1
echo passed
