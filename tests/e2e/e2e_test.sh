#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# korvane driven as a person would, on an X display of its own with a window manager: the
# first start with its introduction, help, the pop-up menu, the status log started from the
# pop-up menu and stopped from the options window, the process status window beside the
# options window (its help, a saved list), the system and drive information windows, a
# setting changed and kept over an exit and a new start. Outcomes are read from files, window
# titles and the screen's pixels. Everything started here is ended here, also on failure.
#
# e2e_test.sh KORVANE_BINARY. Exit 0 passed, 1 failed, 77 skipped (no X server could start).
set -u
korvane=$(realpath "$1")
budget=130 # seconds for the whole run, below the test's own time-out

if [ -z "${KORVANE_E2E_DISPLAY:-}" ]; then
    x_session=("$(dirname "$0")/../support/x_session.sh" 1280x1024x24)
    if ! timeout 30 "${x_session[@]}" true >/dev/null 2>&1; then
        echo "SKIP: Xvfb cannot start here"
        exit 77
    fi
    export KORVANE_E2E_DISPLAY=1
    exec timeout -k 5 $((budget + 10)) "${x_session[@]}" "$0" "$korvane"
fi

# --- on the display ---------------------------------------------------------------------------
unset QT_QPA_PLATFORM
work=$(mktemp -d /tmp/korvane-e2e-XXXXXX)
start=$work/start
mkdir -p "$start/sub" "$work/tmp" "$work/config" "$work/run" "$work/metrics"
touch "$start/sub/found.exe" "$start/sub/other.txt" # for Fast Find's "*.exe"
chmod 700 "$work/run"
# C: is the start directory, D: the temporary directory Save As offers. The figures' export is
# written when a log line is due, logging or not: it shows that the log's time has come.
export KORVANE_DRIVES="C=$start;D=$work/tmp" TMP="D:" XDG_RUNTIME_DIR=$work/run \
    XDG_CONFIG_HOME=$work/config HOME=$work KORVANE_METRICS_DIR=$work/metrics
pids=()
kpid=
shots=${KORVANE_E2E_SHOTS:-${TMPDIR:-/tmp}}

cleanup() {
    local p
    for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
    sleep 0.2
    for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT

fail() {
    echo "FAIL: $*"
    import -window root "$shots/korvane-e2e-failure.png" 2>/dev/null &&
        echo "screen at the failure: $shots/korvane-e2e-failure.png"
    echo "--- windows:"
    wmctrl -l 2>/dev/null
    echo "--- korvane's output:"
    cat "$work"/korvane*.out 2>/dev/null | tail -40
    exit 1
}
step() { echo "== $*"; }

# wait_for SECONDS COMMAND...: poll until the command succeeds, within the run's budget.
wait_for() {
    local end=$((SECONDS + $1))
    shift
    until "$@" 2>/dev/null; do
        ((SECONDS < end && SECONDS < budget)) || return 1
        sleep 0.1
    done
}

# Windows by their exact title.
window() { xdotool search --name "^$1\$" 2>/dev/null | head -1; }
shown() { [ -n "$(window "$1")" ]; }
gone() { ! shown "$1"; }
# Qt's menus are the program's windows without a name.
menu_shown() {
    comm -23 <(xdotool search --onlyvisible --classname '^korvane$' 2>/dev/null | sort) \
        <(xdotool search --onlyvisible --name . 2>/dev/null | sort) | grep -q .
}
active_is() { [ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = "$1" ]; }
expect_window() { wait_for "${2:-15}" shown "$1" || fail "no window \"$1\""; }
expect_gone() { wait_for "${2:-10}" gone "$1" || fail "window \"$1\" is still open"; }

# client_geometry TITLE: "x y width height" of the window's client area on the screen.
client_geometry() {
    xwininfo -id "$(window "$1")" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# activate TITLE: make the window the active one, as a click on it would.
activate() {
    local id
    id=$(window "$1")
    [ -n "$id" ] || fail "no window \"$1\" to activate"
    xdotool windowactivate "$id" 2>/dev/null
    wait_for 5 active_is "$1" || fail "window \"$1\" does not become active"
}

# keys TITLE KEY...: type keys into a window, one at a time, as fast as menus open.
keys() {
    local title=$1 k
    shift
    activate "$title"
    for k in "$@"; do
        xdotool key "$k"
        sleep 0.25
    done
}

# The status line's background colour at the line's right end, as "RRGGBB".
line_colour() { import -window root -crop 1x1+1270+4 -depth 8 txt:- 2>/dev/null |
    sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | tr a-f A-F; }
line_colour_is() { [ "$(line_colour)" = "$1" ]; }
line_colour_is_not() { [ "$(line_colour)" != "$1" ]; }

lines() { [ -f "$1" ] && wc -l <"$1" || echo 0; }
# The export's file is replaced whole at each write: a new inode is a new write.
export_id() { stat -c %i "$work/metrics/korvane.prom" 2>/dev/null; }
export_rewritten() { local now; now=$(export_id) && [ "$now" != "$1" ]; }
lines_at_least() { [ "$(lines "$1")" -ge "$2" ]; }

# The byte at an offset of the stored settings record (MainProf) in korvane.ini, as two hex
# digits.
setting_byte() { sed -n 's/^MainProf=//p' "$start/korvane.ini" | tr -d ' ' | cut -c$(($1 * 2 + 1))-$(($1 * 2 + 2)); }

# popup KEY...: open the line's pop-up menu and type keys into it. It opens with Programs
# selected and its submenu closed: the first key is the menu's own mnemonic.
popup() {
    xdotool mousemove 640 8 click 3
    wait_for 5 menu_shown || fail "no pop-up menu"
    local k
    for k in "$@"; do
        sleep 0.3
        xdotool key "$k"
    done
}

close_help() {
    expect_window "Korvane Help"
    wmctrl -c "Korvane Help"
    expect_gone "Korvane Help"
}

start_korvane() {
    (cd "$start" && exec "$korvane") >"$work/korvane$1.out" 2>&1 &
    kpid=$!
    pids+=("$kpid")
    expect_window "Korvane Status" 20
}

# --- a window manager -------------------------------------------------------------------------
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
pids+=("$wm")
# It names itself (_NET_SUPPORTING_WM_CHECK) a moment before it manages windows, and a
# window mapped in between stays unmapped; the work area comes after.
wait_for 10 sh -c 'xprop -root _NET_WORKAREA | grep -q =' || fail "openbox did not start"

# --- first start ------------------------------------------------------------------------------
step "first start: the status line across the screen and the introduction"
start_korvane 1
[ -s "$start/korvane.ini" ] && [ -s "$start/korvane.pgm" ] || fail "no korvane.ini and korvane.pgm"
geometry=$(xwininfo -id "$(window "Korvane Status")")
[ "$(awk '/Width:/ {print $2}' <<<"$geometry")" = 1280 ] || fail "the line is not 1280 pixels wide"
[ "$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$geometry")" = 0 ] || fail "the line is not at the top"
close_help
normal=$(line_colour)
[ -n "$normal" ] || fail "cannot read the screen (import)"

step "F1 on the line: the help contents"
keys "Korvane Status" F1
close_help

# --- the pop-up menu --------------------------------------------------------------------------
step "pop-up menu: Logger, Start Log"
popup o s # L~ogger, ~Start Log
wait_for 15 lines_at_least "$start/korvane.log" 2 || fail "korvane.log not written"
wait_for 5 line_colour_is_not "$normal" || fail "the line keeps its colours while logging"
grep -q "│" "$start/korvane.log" || fail "the log has no column lines: $(head -2 "$start/korvane.log")"

# --- the options window -----------------------------------------------------------------------
step "options window: Utility, Logger, Stop Log"
xdotool mousemove 300 8 click 1
expect_window "Korvane Options"
keys "Korvane Options" alt+u o s
expect_window "Attention" # "Logging stopped."
keys "Attention" Return
expect_gone "Attention"
stopped=$(lines "$start/korvane.log")
wait_for 5 line_colour_is "$normal" || fail "the line does not return to its colours"
# Two writes of the export after the stop: a log line would have been due at the second.
for _ in 1 2; do
    seen=$(export_id)
    wait_for 10 export_rewritten "$seen" || fail "the figures' export is not written after Stop Log"
done
[ "$(lines "$start/korvane.log")" = "$stopped" ] || fail "the log goes on after Stop Log"

step "process status window, usable beside the options window"
keys "Korvane Options" alt+u p
expect_window "Korvane PStat Load"
read -r x y w h < <(client_geometry "Korvane PStat Load")
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
wait_for 5 active_is "Korvane PStat Load" || fail "the process status window takes no click while the options are open"

step "process status window: its help page"
keys "Korvane PStat Load" alt+h
close_help

step "process status window: File, Save As"
keys "Korvane PStat Load" alt+f s
expect_window "Save As"
keys "Save As" Return
expect_window "Attention" # "Save complete for: ..."
keys "Attention" Return
saved=$work/tmp/KVNPStat.Dat
[ -s "$saved" ] || fail "no saved list in D: (TMP): $(ls "$work/tmp" "$start")"
[ "$(head -1 "$saved" | tr -d '\r')" = "Korvane PStat Load" ] || fail "saved list has no title line"
grep -q "^PID *SType *Thd *Load *Name" "$saved" || fail "saved list has no header line"
# The window manager we started is one of its rows, under its own process id.
grep -qiE "^0*$(printf '%x' "$wm")│.*openbox" "$saved" ||
    fail "openbox (pid $wm) is not in the saved list: $(head -5 "$saved")"
keys "Korvane PStat Load" Escape
expect_gone "Korvane PStat Load"

step "options window: System, System Info"
# Alt+S is the Suspend button's: the System menu is reached from Utility's.
keys "Korvane Options" alt+u Right i
expect_window "Korvane System Information"
keys "Korvane System Information" alt+h
close_help
keys "Korvane System Information" Escape
expect_gone "Korvane System Information"

step "options window: Utility, Drives, Drive Info on C:"
keys "Korvane Options" alt+u d i
expect_window "Drive List"
keys "Drive List" Return
expect_window "Korvane Drive C Summary"
keys "Korvane Drive C Summary" Escape
expect_gone "Korvane Drive C Summary"

step "options window: Settings, Change Settings, Change Status Colors, Propogate"
[ "$(setting_byte $((0x7C)))" = 00 ] || fail "Propogate is on before it was chosen"
keys "Korvane Options" alt+t c c p

step "options window: Exit, saving the settings"
keys "Korvane Options" alt+x
expect_window "Korvane 2.15, by Dremmox" # "OK to exit Korvane?"
keys "Korvane 2.15, by Dremmox" Return
rc=0
timeout 20 tail --pid="$kpid" -f /dev/null || fail "korvane does not end after Exit"
wait "$kpid" || rc=$?
[ "$rc" = 0 ] || fail "korvane ended with $rc after Exit"
[ "$(setting_byte $((0x7C)))" = 01 ] || fail "Propogate not saved at the end"

# --- second start -----------------------------------------------------------------------------
step "second start: the setting is kept, no introduction"
start_korvane 2
# Every start rewrites korvane.ini from what it read.
[ "$(setting_byte $((0x7C)))" = 01 ] || fail "Propogate lost over the restart"
step "pop-up menu: Fast Find on C:, its help, Save As"
popup f
expect_window "Korvane Fast Find"
# The introduction is opened as the line is made, before the pop-up menu could be.
gone "Korvane Help" || fail "the introduction shows again on the second start"
keys "Korvane Fast Find" alt+s # ~Start: "*.exe" on the drive shown, C:
# File stays disabled until the search has found something.
save_found() {
    keys "Korvane Fast Find" alt+f s
    wait_for 2 shown "Save As"
}
wait_for 15 save_found || fail "Fast Find found nothing to save"
keys "Save As" Return
expect_window "Attention"
keys "Attention" Return
found=$work/tmp/KVNFind.Dat
[ -s "$found" ] || fail "no KVNFind.Dat in D:"
grep -q '│c:\\sub\\found\.exe$' <(tr -d '\r' <"$found") || fail "found.exe not in the list: $(cat "$found")"
! grep -q other.txt "$found" || fail "the list holds a file the pattern does not match"
keys "Korvane Fast Find" alt+h
close_help
keys "Korvane Fast Find" Escape
expect_gone "Korvane Fast Find"

step "pop-up menu: Programs, Program Maint, its help"
popup g m # Pro~grams, Program ~Maint
expect_window "Korvane Program Maintenance"
keys "Korvane Program Maintenance" alt+h
close_help
keys "Korvane Program Maintenance" Escape
expect_gone "Korvane Program Maintenance"

step "pop-up menu: Drives, Fast Format, its Help button"
popup d a
expect_window "Fast Format"
# The Help button lies at 111, 2 (37 x 14) of the 153 x 77 dialog units, counted from the
# bottom left.
read -r x y w h < <(client_geometry "Fast Format")
xdotool mousemove $((x + w * 1295 / 1530)) $((y + h - h * 9 / 77)) click 1
close_help
keys "Fast Format" Escape
expect_gone "Fast Format"

kill -TERM "$kpid"
rc=0
wait "$kpid" || rc=$?
[ "$rc" = 0 ] || fail "korvane ended with $rc after SIGTERM"
echo "PASS"
