#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The status line as a panel of the desktop, read back from outside as a window manager and a
# pager see it: under openbox a dock on every desktop, above the others, whose strut takes its
# height off the work area (korvane's own windows and a maximised xterm open below it; it
# shows on workspace 2); with its title bar shown an ordinary window without a strut, and
# bare again a dock at its new place, and one left in the middle keeps no room. Without a
# window manager the hints read back as the program set them. Two monitors on one screen: the
# line starts on the primary one, spans the one it stands on and moves to the primary when
# its own is removed. At scale 2 (QT_SCALE_FACTOR, QT_FONT_DPI) and at 144 dpi (Xft.dpi) the
# strut is the window's height in the display's pixels.
# Each part runs on an X server of its own (tests/support/x_session.sh).
set -u
korvane=$(realpath "$1")
part=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../korvane_script.sh"

if [ -z "$part" ]; then
    for tool in Xvfb openbox xprop xwininfo xdotool wmctrl xrandr xrdb xterm; do
        command -v "$tool" >/dev/null 2>&1 || { echo "no $tool: skipped"; exit 77; }
    done
    run() {  # run PART SCREEN [environment...]
        local p=$1 screen=$2; shift 2
        "$here/../support/x_session.sh" "${screen}x24" env "$@" bash "$0" "$korvane" "$p" ||
            { echo "in part $p"; exit 1; }
        echo "ok: $p"
    }
    run dock 1024x768
    run nowm 1024x768
    run monitors 2048x768
    run scale 1920x1080 QT_SCALE_FACTOR=2
    run scale 1920x1080 QT_FONT_DPI=192
    run dpi 1920x1080
    exit 0
fi

unset QT_QPA_PLATFORM
start_work panel

start_wm() {
    openbox --sm-disable >/dev/null 2>&1 &
    pids+=($!)
    # openbox names itself (_NET_SUPPORTING_WM_CHECK) a moment before it manages windows,
    # and a window mapped in between stays unmapped for good; the work area comes after.
    wait_for 10 sh -c "xprop -root _NET_WORKAREA | grep -q =" || fail "no window manager"
}

# start_korvane DIR: korvane from DIR (fresh settings unless DIR has them); $line is its
# window once it is mapped.
start_korvane() {
    local dir=$1
    mkdir -p "$dir/run" && chmod 700 "$dir/run"
    (cd "$dir" && XDG_RUNTIME_DIR=$dir/run KORVANE_DRIVES="C=$dir" exec "$korvane") \
        >"$dir/korvane.log" 2>&1 &
    kpid=$!
    pids+=("$kpid")
    find_line() {
        line=$(xdotool search --onlyvisible --name '^Korvane Status$' 2>/dev/null | head -1)
        [ -n "$line" ]
    }
    wait_for 20 find_line ||
        fail "no status line mapped: $(cat "$dir/korvane.log"; xwininfo -root -tree | grep Korvane)"
}

stop_korvane() {
    kill -TERM "$kpid"
    wait "$kpid" 2>/dev/null
}

prop() { xprop -id "$line" "$1" 2>/dev/null | sed 's/^[^=]*= *//'; }
root_prop() { xprop -root "$1" | sed 's/^[^=]*= *//'; }
geometry() {  # "x y width height" of the line on the screen
    xwininfo -id "$line" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
                                /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
# The first four numbers of _NET_WORKAREA (the first desktop's).
workarea() { root_prop _NET_WORKAREA | tr -d ' ' | cut -d, -f1-4 | tr , ' '; }
is_dock() { prop _NET_WM_WINDOW_TYPE | grep -q "^_NET_WM_WINDOW_TYPE_DOCK"; }
no_strut() { xprop -id "$line" _NET_WM_STRUT_PARTIAL | grep -q "not found"; }
chord() {  # on the line itself, below the title bar when it is shown
    local height
    height=$(geometry | cut -d' ' -f4)
    xdotool mousemove --window "$line" 30 $((height - 4)) mousedown 1 mousedown 3 mouseup 1 \
        mouseup 3
}

case $part in
dock)
    start_wm
    start_korvane "$work/k"
    wait_for 10 is_dock || fail "not a dock: $(prop _NET_WM_WINDOW_TYPE)"
    read -r x y w h < <(geometry)
    [ "$x $y $w" = "0 0 1024" ] || fail "the line is at $x,$y, $w wide"
    [ "$(prop _NET_WM_DESKTOP)" = 4294967295 ] || fail "desktop $(prop _NET_WM_DESKTOP)"
    prop _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "state: $(prop _NET_WM_STATE)"
    [ "$(prop _NET_WM_STRUT_PARTIAL)" = "0, 0, $h, 0, 0, 0, 0, 0, 0, 1023, 0, 0" ] ||
        fail "strut $(prop _NET_WM_STRUT_PARTIAL) for a line $h high"
    [ "$(prop _NET_WM_STRUT)" = "0, 0, $h, 0" ] || fail "strut $(prop _NET_WM_STRUT)"
    wait_for 5 test "$(workarea)" = "0 $h 1024 $((768 - h))" || fail "work area $(workarea)"

    # korvane's own windows open inside the work area: Product Info (F2) at the pointer,
    # which is on the line.
    xdotool mousemove --window "$line" 30 4
    xdotool windowfocus --sync "$line"
    xdotool key F2
    info_shown() { xdotool search --onlyvisible --name '^Korvane Product Information$' >/dev/null; }
    wait_for 10 info_shown || fail "no product information window"
    info=$(xdotool search --onlyvisible --name '^Korvane Product Information$' | head -1)
    framed() { xprop -id "$info" _NET_FRAME_EXTENTS | grep -q =; }
    wait_for 5 framed || fail "product information not framed"
    iy=$(xwininfo -id "$info" | awk '/Absolute upper-left Y/ {print $4}')
    itop=$(xprop -id "$info" _NET_FRAME_EXTENTS | sed 's/.*= *//' | cut -d, -f3 | tr -d ' ')
    ((iy - itop >= h)) || fail "product information's frame at $((iy - itop)), over the line"
    xdotool key Escape 2>/dev/null

    # A maximised xterm starts below the line.
    xterm -T panel-xterm -e sleep 60 &
    pids+=($!)
    xterm_shown() { xdotool search --onlyvisible --name '^panel-xterm$' >/dev/null; }
    wait_for 10 xterm_shown || fail "no xterm"
    term=$(xdotool search --onlyvisible --name '^panel-xterm$' | head -1)
    wmctrl -i -r "$term" -b add,maximized_vert,maximized_horz
    maximised() { xprop -id "$term" _NET_WM_STATE | grep -q MAXIMIZED_VERT; }
    wait_for 10 maximised || fail "xterm not maximised"
    ty=$(xwininfo -id "$term" | awk '/Absolute upper-left Y/ {print $4}')
    top=$(xprop -id "$term" _NET_FRAME_EXTENTS | sed 's/.*= *//' | cut -d, -f3 | tr -d ' ')
    ((ty - top >= h)) || fail "the xterm's frame starts at $((ty - top)), under a line $h high"

    # On workspace 2 the line shows; the xterm stays on the first.
    wmctrl -s 1
    wait_for 5 sh -c "xwininfo -id $term | grep -q IsUnMapped" || fail "workspace not switched"
    xwininfo -id "$line" | grep -q IsViewable || fail "no line on workspace 2"
    wmctrl -s 0

    # The title bar shown: an ordinary window, no strut, the whole screen is work area.
    chord
    wait_for 10 sh -c "! xprop -id $line _NET_WM_WINDOW_TYPE | grep -q DOCK" ||
        fail "still a dock with its title bar"
    wait_for 10 no_strut || fail "a strut with the title bar: $(prop _NET_WM_STRUT_PARTIAL)"
    wait_for 5 test "$(workarea)" = "0 0 1024 768" || fail "work area $(workarea) without a strut"
    [ "$(prop _NET_WM_DESKTOP)" != 4294967295 ] || fail "on every desktop with its title bar"
    # Moved to the bottom and bare again: a dock whose strut is at the bottom.
    read -r x y w titled < <(geometry)
    xdotool windowmove "$line" 0 $((768 - titled))
    at_bottom() { [ "$(geometry | cut -d' ' -f2)" = $((768 - titled)) ]; }
    wait_for 5 at_bottom || fail "not moved: $(geometry)"
    chord
    wait_for 10 is_dock || fail "not a dock again: $(prop _NET_WM_WINDOW_TYPE) $(geometry) $(xwininfo -id $line | grep "Map State")"
    wait_for 5 sh -c "xprop -id $line _NET_WM_STRUT | grep -q '0, 0, 0, $h'" ||
        fail "strut at the bottom: $(prop _NET_WM_STRUT)"
    read -r x y w h < <(geometry)
    [ "$y" = $((768 - h)) ] || fail "the line is at $y, not on the bottom edge"
    [ "$(prop _NET_WM_STRUT_PARTIAL)" = "0, 0, 0, $h, 0, 0, 0, 0, 0, 0, 0, 1023" ] ||
        fail "strut $(prop _NET_WM_STRUT_PARTIAL)"
    wait_for 5 test "$(workarea)" = "0 0 1024 $((768 - h))" || fail "work area $(workarea)"
    # Left in the middle of the screen: a dock that keeps no room.
    chord
    wait_for 10 sh -c "! xprop -id $line _NET_WM_WINDOW_TYPE | grep -q DOCK" ||
        fail "still a dock with its title bar"
    xdotool windowmove "$line" 0 300
    wait_for 5 sh -c "[ \"\$(xwininfo -id $line | awk '/Absolute upper-left Y/ {print \$4}')\" = 300 ]" ||
        fail "not moved to the middle: $(geometry)"
    chord
    wait_for 10 is_dock || fail "not a dock in the middle"
    no_strut || fail "a strut in the middle: $(prop _NET_WM_STRUT_PARTIAL)"
    [ "$(geometry | cut -d' ' -f2)" = 300 ] || fail "the line left its place: $(geometry)"
    wait_for 5 test "$(workarea)" = "0 0 1024 768" || fail "work area $(workarea) in the middle"
    stop_korvane
    ;;
nowm)
    # No manager rewrites the states: what the line asks for is there to read.
    start_korvane "$work/k"
    is_dock || fail "type $(prop _NET_WM_WINDOW_TYPE)"
    [ "$(prop _NET_WM_DESKTOP)" = 4294967295 ] || fail "desktop $(prop _NET_WM_DESKTOP)"
    for state in _NET_WM_STATE_STICKY _NET_WM_STATE_ABOVE; do
        prop _NET_WM_STATE | grep -q $state || fail "no $state: $(prop _NET_WM_STATE)"
    done
    read -r x y w h < <(geometry)
    [ "$(prop _NET_WM_STRUT)" = "0, 0, $h, 0" ] || fail "strut $(prop _NET_WM_STRUT)"
    stop_korvane
    ;;
monitors)
    # The primary monitor (the one with the screen's output) on the right.
    xrandr --setmonitor L 1024/270x768/203+0+0 none >/dev/null
    xrandr --setmonitor R 1024/270x768/203+1024+0 screen >/dev/null
    xrandr --output screen --primary
    start_wm
    start_korvane "$work/k"
    wait_for 10 is_dock || fail "not a dock"
    read -r x y w h < <(geometry)
    [ "$x $y $w" = "1024 0 1024" ] || fail "not on the primary monitor: at $x,$y, $w wide"
    [ "$(prop _NET_WM_STRUT_PARTIAL)" = "0, 0, $h, 0, 0, 0, 0, 0, 1024, 2047, 0, 0" ] ||
        fail "strut $(prop _NET_WM_STRUT_PARTIAL)"
    stop_korvane
    # Placed on the other monitor (StatusPos.x, at byte 0x98 of the record, = 0).
    sed -i 's/^\(MainProf=.\{304\}\).\{8\}/\100000000/' "$work/k/korvane.ini"
    start_korvane "$work/k"
    spans() { [ "$(geometry | cut -d' ' -f1,3)" = "$1" ]; }
    wait_for 10 spans "0 1024" || fail "not on the left monitor: $(geometry)"
    wait_for 5 sh -c "xprop -id $line _NET_WM_STRUT_PARTIAL | grep -q ', 0, 1023, 0, 0$'" ||
        fail "strut $(prop _NET_WM_STRUT_PARTIAL)"
    # Its monitor removed: the line moves to the one left, the primary.
    xrandr --delmonitor L >/dev/null
    wait_for 10 spans "1024 1024" || fail "not moved to the primary monitor: $(geometry)"
    wait_for 5 sh -c "xprop -id $line _NET_WM_STRUT_PARTIAL | grep -q ', 1024, 2047, 0, 0$'" ||
        fail "strut $(prop _NET_WM_STRUT_PARTIAL)"
    stop_korvane
    ;;
scale)
    start_wm
    start_korvane "$work/k"
    wait_for 10 is_dock || fail "not a dock"
    read -r x y w h < <(geometry)
    [ "$w" = 1920 ] || fail "$w pixels wide at scale 2"
    ((h >= 2 * 10)) || fail "$h pixels high at scale 2"
    [ "$(prop _NET_WM_STRUT)" = "0, 0, $h, 0" ] || fail "strut $(prop _NET_WM_STRUT) for $h"
    wait_for 5 test "$(workarea)" = "0 $h 1920 $((1080 - h))" || fail "work area $(workarea)"
    stop_korvane
    ;;
dpi)
    # Xft.dpi 144: a ratio of 1.5, the line's pixels a fraction of the display's.
    echo "Xft.dpi: 144" | xrdb -merge
    start_wm
    start_korvane "$work/k"
    wait_for 10 is_dock || fail "not a dock"
    read -r x y w h < <(geometry)
    [ "$w" = 1920 ] || fail "$w pixels wide at 144 dpi"
    ((h >= 15)) || fail "$h pixels high at 144 dpi"
    [ "$(prop _NET_WM_STRUT)" = "0, 0, $h, 0" ] || fail "strut $(prop _NET_WM_STRUT) for $h"
    wait_for 5 test "$(workarea)" = "0 $h 1920 $((1080 - h))" || fail "work area $(workarea)"
    stop_korvane
    ;;
esac
