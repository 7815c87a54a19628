#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The line on a headless sway (a wlroots compositor with the layer shell), as a user of a
# tiling Wayland desktop sees it: a panel across the top with room kept for it, windows laid
# out below it, its text on the screen, its pop-up menu at a right click and gone on Escape,
# the options window on a left click, both buttons moving it to the bottom and then to the
# other screen, one copy only.
# sway refuses to run as root: as root, it and its clients run as nobody (setpriv).
set -u
korvane=$1 wlclick=$2 probe=$3
source "$(dirname "$0")/../korvane_script.sh"
for tool in sway swaymsg grim foot python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

start_work sway
as=()
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || { echo "SKIP: root without setpriv"; exit 77; }
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chown 65534:65534 "$work"
fi
chmod 755 "$work"
for d in run home start; do
    mkdir -m 700 "$work/$d"
    [ ${#as[@]} -eq 0 ] || chown 65534:65534 "$work/$d"
done
cat >"$work/config" <<'END'
output HEADLESS-1 mode 1280x1024 position 0 0
output HEADLESS-2 mode 1280x1024 position 1280 0 scale 2
xwayland disable
END
chmod 644 "$work/config"

user_env=(env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK -u QT_QPA_PLATFORM
          XDG_RUNTIME_DIR="$work/run" HOME="$work/home" LANG=C.UTF-8)
"${as[@]}" "${user_env[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_HEADLESS_OUTPUTS=2 sway -c "$work/config" \
    >"$work/sway.log" 2>&1 &
pids+=($!)
sock() { compgen -G "$work/run/sway-ipc.*.sock" >/dev/null && compgen -G "$work/run/wayland-?" >/dev/null; }
wait_for 20 sock || fail "sway did not start: $(cat "$work/sway.log")"
swaysock=$(compgen -G "$work/run/sway-ipc.*.sock" | head -1)
wldisplay=$(basename "$(compgen -G "$work/run/wayland-?" | head -1)")
as_user() { "${as[@]}" "${user_env[@]}" WAYLAND_DISPLAY="$wldisplay" SWAYSOCK="$swaysock" "$@"; }
wait_for 10 as_user swaymsg -t get_outputs >/dev/null || fail "sway does not answer"

# The hand: a virtual pointer there before korvane binds its seat (wlclick.cpp).
mkfifo "$work/hand" "$work/done"
[ ${#as[@]} -eq 0 ] || chown 65534:65534 "$work/hand" "$work/done"
as_user "$wlclick" <"$work/hand" >"$work/done" &
pids+=($!)
exec 3>"$work/hand" 4<"$work/done"
click() {  # click X Y BUTTON...
    echo "$*" >&3 && read -r -t 10 answer <&4 && [ "$answer" = ok ]
}

# korvane natively on Wayland, as that user, in a start folder of its own.
run_korvane=("${as[@]}" "${user_env[@]}" WAYLAND_DISPLAY="$wldisplay" QT_QPA_PLATFORM=wayland
             KORVANE_DRIVES="C=$work/start" "$korvane")
(cd "$work/start" && exec "${run_korvane[@]}") >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")

check() { python3 "$(dirname "$0")/wlcheck.py" "$@"; }
workspace_y() { as_user swaymsg -t get_workspaces | check workspace-y "${1:-HEADLESS-1}"; }
kept() { [ "$(workspace_y)" -gt 0 ]; }
wait_for 20 kept || fail "no room kept for the line: $(as_user swaymsg -t get_workspaces) $(cat "$work/first.log")"
height=$(workspace_y)
[ "$height" -ge 10 ] && [ "$height" -le 60 ] || fail "line $height pixels high"

# shot NAME: a screenshot as a PPM file; look NAME CHECK ARGS: a check of it (wlcheck.py).
shot() { as_user grim -o HEADLESS-1 -t ppm "$work/$1.ppm"; }
look() { local name=$1 what=$2; shift 2; check "$what" "$work/$name.ppm" "$@"; }

# The surface at the top, $height rows, with text on it (the clock turns within a second:
# the line has painted once it shows ink over a good part of its width).
painted() { shot line && look line line "$height" >/dev/null; }
wait_for 20 painted || fail "the line is not on the screen: $(look line line "$height")"

# A second copy ends at once, native or through XWayland (an X display of this session: the
# launcher decides before it reaches the display, so none need run here).
for platform in wayland xcb; do
    rc=0
    (cd "$work/start" && exec timeout 20 "${as[@]}" "${user_env[@]}" WAYLAND_DISPLAY="$wldisplay" \
        DISPLAY=:97 QT_QPA_PLATFORM=$platform KORVANE_DRIVES="C=$work/start" "$korvane") \
        >"$work/second.log" 2>&1 || rc=$?
    [ "$rc" -eq 1 ] || fail "a second copy ($platform) ended with $rc, not 1: $(cat "$work/second.log")"
done
kill -0 "$first" || fail "the first copy died"

# The pop-up menu opens at a right click and closes on Escape.
# The pointer is on the screenshots: it goes to the click's place first, and the shot to
# compare with waits until it shows the line's own pointer there, which leaves nothing below
# the line (compared with a shot of the pointer far away).
x=300 y=$((height / 2))
click 1200 "$y" && shot away || fail "no pointer"
click "$x" "$y" || fail "no pointer"
settled() { shot before && look before same-below "$work/away.ppm" "$height" "$x" >/dev/null; }
wait_for 10 settled || fail "the pointer over the line hangs below it"
click "$x" "$y" right || fail "no click"
menu_open() { shot menu && look menu opened "$work/before.ppm" "$x" "$height" >/dev/null; }
wait_for 10 menu_open || { cp "$work/menu.ppm" "$work/before.ppm" /tmp/ 2>/dev/null; false; } || fail "no menu at the click: $(look menu opened "$work/before.ppm" "$x" "$height") $(cat "$work/first.log")"
click key 1 || fail "no key"  # Escape
menu_gone() { shot after && look after same-below "$work/before.ppm" "$height" >/dev/null; }
wait_for 10 menu_gone || fail "the menu stayed after Escape"

# Its items by the keys: down past the picture to Product Info, Enter opens that window,
# whose Escape closes it again.
click "$x" "$y" right || fail "no click"
wait_for 10 menu_open || fail "no menu at the second click"
click key 108 108 28 || fail "no keys"  # Down, Down, Enter
window() { as_user swaymsg -t get_tree | grep -q "\"name\": \"$1\""; }
wait_for 20 window "Korvane Product Information" || fail "Product Info not opened from the menu"
click key 1 || fail "no key"
wait_for 20 eval '! window "Korvane Product Information"' || fail "Product Info stayed open"

# And by its letter: F (Fast Find, "~Fast Find...") in the compositor's keymap.
click "$x" "$y" right || fail "no click"
wait_for 10 menu_open || fail "no menu at the third click"
click key 33 || fail "no key"  # F
wait_for 20 window "Korvane Fast Find" || fail "Fast Find not opened by its letter"

# A terminal is laid out below the line. It runs a command of its own: the account's shell
# may be nologin (nobody's is), which would end foot at once.
as_user foot -o 'main.font=DejaVu Sans Mono:size=10' sleep 600 >"$work/foot.log" 2>&1 &
footpid=$!
pids+=("$footpid")
foot_y() { as_user swaymsg -t get_tree | check window-y foot; }
wait_for 20 foot_y >/dev/null || fail "foot did not start: $(cat "$work/foot.log")"
[ "$(foot_y)" -ge "$height" ] || fail "foot at y=$(foot_y), over the line ($height high)"

# A left click opens the options window, an ordinary window.
click "$x" "$y" left || fail "no click"
wait_for 20 window "Korvane Options" || fail "no options window after a left click"

# The window list: it finds foot and brings it forward, by its entry and as a started
# program (by its process, through sway's IPC).
probe() { as_user env QT_QPA_PLATFORM=wayland "$probe" "$@"; }
probe list | grep -qx foot || fail "foot not in the window list: $(probe list)"
focused() { as_user swaymsg -t get_tree | check focused "$1" >/dev/null; }
wait_for 10 focused "Korvane Options" ||
    fail "the options window has not the focus: $(as_user swaymsg -t get_tree | check focused "Korvane Options")"
probe activate foot || fail "foot not activated by the window list"
wait_for 10 focused foot || fail "foot did not come forward from the window list"
as_user swaymsg '[title="Korvane Options"] focus' >/dev/null
wait_for 10 focused "Korvane Options" || fail "the options window did not take the focus back"
probe pid "$footpid" || fail "foot's process has no window"
wait_for 10 focused foot || fail "foot did not come forward as a started program"

# Both buttons: the line goes to the bottom, the workspace starts at the top.
click "$x" "$y" both || fail "no click"
at_bottom() { [ "$(workspace_y)" -eq 0 ]; }
wait_for 10 at_bottom || fail "the line did not move on both buttons"
# Over the line the pointer is the line's own, as on X (its hot spot at the bottom, so it
# reaches above the line at the bottom), not the theme's arrow (which hangs below it).
bottom=$((1024 - height / 2))
click 1200 "$bottom" && shot away || fail "no pointer"
click "$x" "$bottom" || fail "no pointer"
own_pointer() { shot over && look over above "$work/away.ppm" "$x" $((1024 - height)) >/dev/null; }
wait_for 10 own_pointer || fail "not the line's pointer: $(look over above "$work/away.ppm" "$x" $((1024 - height)))"

# Both again, on the line at the bottom: to the top of the other screen.
click "$x" $((1024 - height / 2)) both || fail "no click"
on_second() { [ "$(workspace_y HEADLESS-2)" -eq "$height" ]; }
wait_for 10 on_second || fail "the line did not move to the other screen: $(as_user swaymsg -t get_workspaces | python3 -c "import json,sys; print([(w['output'], w['rect']) for w in json.load(sys.stdin)])") $(tail -5 "$work/first.log")"
[ "$(workspace_y)" -eq 0 ] || fail "the first screen still keeps room for the line"
# That screen has two device pixels to a pixel: the line is drawn at its scale (not a
# picture of the first screen's line made larger).
sharp() { as_user grim -o HEADLESS-2 -t ppm "$work/second.ppm" && check sharp "$work/second.ppm" $((2 * height)); }
wait_for 10 sharp || fail "the line is not drawn at the second screen's scale: $(check sharp "$work/second.ppm" $((2 * height)))"

# The compositor ends: korvane ends too, rather than run on without its display, and saves
# its settings as at a normal end (Qt's Wayland platform ends the process itself, running no
# exit handler): the stored settings are written anew (a file of another time in their place;
# the inode alone may come back, as a save replaces the file more than once).
ini="$work/start/korvane.ini"
[ -s "$ini" ] || fail "no settings stored at the start"
before=$(stat -c "%i %y" "$ini")
kill "${pids[0]}"
timeout 20 tail --pid="$first" -f /dev/null || fail "korvane still runs without its compositor"
[ -s "$ini" ] && [ "$(stat -c "%i %y" "$ini")" != "$before" ] ||
    fail "the settings were not saved when the compositor ended: $(tail -3 "$work/first.log")"
echo "PASS"
