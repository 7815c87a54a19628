#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The line on KDE Plasma's compositor (KWin 5.27, headless: --virtual), as a Plasma user sees
# it: a panel across the top with room kept for it (a maximised window below it), its text
# on the screen, its pop-up menu at a right click and gone on Escape, its items by the keys;
# the window list through KDE's protocol (titles, activate, minimise, a started program by its
# process) and the lock keys through KWin's key states, which KWin gives only to programs
# whose desktop entry names them (korvane-status's, as installed, here with the build's path).
# KWin refuses nothing as root, but the account is as in the sway test: its clients run as
# nobody (setpriv). The installed kwin_wayland carries a file capability (CAP_SYS_RESOURCE)
# that a container may not grant, so the test runs a copy of it without.
set -u
korvane=$1 wlclick=$2 probe=$3
source "$(dirname "$0")/../korvane_script.sh"
for tool in kwin_wayland dbus-daemon dbus-send convert python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
status=$(dirname "$korvane")/korvane-status
[ -x "$status" ] || fail "no korvane-status beside $korvane"

start_work kwin
as=()
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || { echo "SKIP: root without setpriv"; exit 77; }
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
chmod 755 "$work"
for d in run home start; do mkdir -m 700 "$work/$d"; done
apps="$work/home/.local/share/applications"
mkdir -p "$apps"
entry() {  # entry NAME PROGRAM INTERFACES
    printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s\nNoDisplay=true\nX-KDE-Wayland-Interfaces=%s\n' \
        "$1" "$2" "$3" >"$apps/$1.desktop"
}
sed "s|^Exec=.*|Exec=$status|" "$(dirname "$0")/../../data/korvane-status.desktop.in" \
    >"$apps/korvane-status.desktop"
entry wlclick "$wlclick" org_kde_kwin_fake_input
entry windows_probe "$probe" org_kde_plasma_window_management,org_kde_kwin_keystate
cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
[ ${#as[@]} -eq 0 ] || chown -R 65534:65534 "$work"

# A bare environment (none of the caller's displays or buses), but the sanitizers' settings.
user_env=(env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$work/run" HOME="$work/home" LANG=C.UTF-8
          DBUS_SESSION_BUS_ADDRESS="unix:path=$work/run/bus")
for v in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
    [ -z "${!v+set}" ] || user_env+=("$v=${!v}")
done
"${as[@]}" "${user_env[@]}" dbus-daemon --session --address="unix:path=$work/run/bus" --nofork \
    --nopidfile >"$work/dbus.log" 2>&1 &
pids+=($!)
wait_for 10 test -S "$work/run/bus" || fail "no session bus: $(cat "$work/dbus.log")"
# The screenshot interface asks which program calls it; the test's dbus-send is none of
# KWin's own, so that one check is off (the Wayland interfaces are still checked).
"${as[@]}" "${user_env[@]}" KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 "$work/kwin_wayland" --virtual \
    --socket wayland-korvane --width 1280 --height 1024 --no-lockscreen --no-global-shortcuts \
    --no-kactivities >"$work/kwin.log" 2>&1 &
kwin=$!
pids+=("$kwin")
as_user() { "${as[@]}" "${user_env[@]}" WAYLAND_DISPLAY=wayland-korvane "$@"; }
kwin_call() { as_user dbus-send --session --print-reply --dest=org.kde.KWin "$@"; }
wait_for 30 kwin_call /Screenshot org.freedesktop.DBus.Peer.Ping >/dev/null ||
    fail "KWin did not start: $(tail -20 "$work/kwin.log")"

# KWin's own view of its windows (a script it runs): caption, class, y, height, one a line.
windows() {
    local n=$BASHPID.$RANDOM # called in subshells: a name of its own each time
    local js="$work/windows$n.js"
    cat >"$js" <<END
var cs = workspace.clientList();
for (var i = 0; i < cs.length; ++i)
    print("windows$n " + cs[i].resourceClass + "|" + cs[i].caption + "|" + cs[i].frameGeometry.y +
          "|" + cs[i].frameGeometry.height);
print("windows$n end");
END
    chmod 644 "$js"
    kwin_call /Scripting org.kde.kwin.Scripting.loadScript string:"$js" string:"windows$n" >/dev/null &&
        kwin_call /Scripting org.kde.kwin.Scripting.start >/dev/null &&
        wait_for 10 grep -qF "windows$n end" "$work/kwin.log" || return 1
    kwin_call /Scripting org.kde.kwin.Scripting.unloadScript string:"windows$n" >/dev/null
    grep -F "js: windows$n " "$work/kwin.log" | sed -n 's/^js: [^ ]* \(.*|.*\)$/\1/p'
    rm -f "$js"
}
# line_y, line_height: the line's place as KWin has it (its surface's class is the program's).
line() { windows | awk -F'|' -v f="$1" '$1 == "korvane-status" { print $f; exit }'; }

# The hand: KWin's fake input (wlclick.cpp).
mkfifo "$work/hand" "$work/done"
[ ${#as[@]} -eq 0 ] || chown 65534:65534 "$work/hand" "$work/done"
as_user "$wlclick" <"$work/hand" >"$work/done" 2>"$work/wlclick.log" &
pids+=($!)
exec 3>"$work/hand" 4<"$work/done"
click() {  # click X Y BUTTON...
    echo "$*" >&3 && read -r -t 10 answer <&4 && [ "$answer" = ok ]
}

# korvane natively on Wayland, as that user, in a start folder of its own.
(cd "$work/start" && exec "${as[@]}" "${user_env[@]}" WAYLAND_DISPLAY=wayland-korvane \
    QT_QPA_PLATFORM=wayland KORVANE_DRIVES="C=$work/start" "$korvane") >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")

shown() { [ -n "$(line 4)" ]; }
wait_for 20 shown || fail "no line on KWin: $(windows) $(cat "$work/first.log")"
height=$(line 4)
[ "$(line 3)" -eq 0 ] || fail "the line at y=$(line 3), not at the top"
[ "$height" -ge 10 ] && [ "$height" -le 60 ] || fail "line $height pixels high"

check() { python3 "$(dirname "$0")/wlcheck.py" "$@"; }
# shot NAME: KWin's screenshot (a PNG it writes), as a PPM file; look NAME CHECK ARGS.
shot() {
    local png
    png=$(kwin_call /Screenshot org.kde.kwin.Screenshot.screenshotFullscreen | sed -n 's/^ *string "\(.*\)"$/\1/p')
    [ -n "$png" ] && convert "$png" "$work/$1.ppm" && rm -f "$png"
}
look() { local name=$1 what=$2; shift 2; check "$what" "$work/$name.ppm" "$@"; }
painted() { shot line && look line line "$height" >/dev/null; }
wait_for 20 painted || fail "the line is not on the screen: $(look line line "$height")"

# Room is kept for it: a maximised window fills the screen below it.
probe() { as_user QT_QPA_PLATFORM=wayland "$probe" "$@"; }
probe show Probe >"$work/probe.log" 2>&1 &
probepid=$!
pids+=("$probepid")
maximised() { [ "$(tail -1 "$work/probe.log")" = "1280x$((1024 - height))" ]; }
wait_for 20 maximised || fail "a maximised window is $(tail -1 "$work/probe.log"), not 1280x$((1024 - height))"
below() { windows | awk -F'|' '$2 == "Probe" { ok = $3 >= '"$height"' } END { exit !ok }'; }
below || fail "the window is over the line: $(windows)"

# The pop-up menu opens at a right click and closes on Escape; its items by the keys.
x=300 y=$((height / 2))
click "$x" "$y" && shot before || fail "no pointer: $(cat "$work/wlclick.log")"
click "$x" "$y" right || fail "no click"
menu_open() { shot menu && look menu opened "$work/before.ppm" "$x" "$height" >/dev/null; }
wait_for 10 menu_open || fail "no menu at the click: $(look menu opened "$work/before.ppm" "$x" "$height") $(cat "$work/first.log")"
click key 1 || fail "no key" # Escape
menu_gone() { shot after && look after same-below "$work/before.ppm" "$height" >/dev/null; }
wait_for 10 menu_gone || fail "the menu stayed after Escape"
click "$x" "$y" right || fail "no click"
wait_for 10 menu_open || fail "no menu at the second click"
click key 108 108 28 || fail "no keys" # Down, Down, Enter
listed() { probe list | grep -qx "$1"; }
wait_for 20 listed "Korvane Product Information" ||
    fail "Product Info not opened from the menu (or not in KDE's window list): $(probe list)"
click key 1 || fail "no key"
wait_for 20 eval '! listed "Korvane Product Information"' || fail "Product Info stayed open"

# The window list: activate, minimise, and a started program by its process.
click "$x" "$y" left || fail "no click"
wait_for 20 listed "Korvane Options" || fail "no options window after a left click: $(probe list)"
state() { [ "$(probe state "$1")" = "$2" ]; }
wait_for 10 state "Korvane Options" active || fail "the options window is $(probe state "Korvane Options")"
probe activate Probe || fail "Probe not activated by the window list"
wait_for 10 state Probe active || fail "Probe is $(probe state Probe) after activating it"
probe minimize Probe || fail "Probe not minimised by the window list"
wait_for 10 state Probe minimized || fail "Probe is $(probe state Probe) after minimising it"
probe pid "$probepid" || fail "Probe's process has no window"
wait_for 10 state Probe active || fail "Probe is $(probe state Probe) when brought forward by its process"

# The lock keys: KWin tells them, Caps Lock on and off.
keys() { [ "$(probe keys)" = "$1" ]; }
wait_for 10 keys 0 || fail "the lock keys are $(probe keys), not all off"
click key 58 || fail "no key" # Caps Lock
wait_for 10 keys 40 || fail "Caps Lock on, the lock keys are $(probe keys)"
click key 58 || fail "no key"
wait_for 10 keys 0 || fail "Caps Lock off, the lock keys are $(probe keys)"

# Both buttons: the line goes to the bottom, room kept there.
click "$x" "$y" both || fail "no click"
at_bottom() { [ "$(line 3)" -eq $((1024 - height)) ]; }
wait_for 10 at_bottom || fail "the line did not move on both buttons: $(windows)"

# A second copy ends at once.
rc=0
(cd "$work/start" && exec timeout 20 "${as[@]}" "${user_env[@]}" WAYLAND_DISPLAY=wayland-korvane \
    QT_QPA_PLATFORM=wayland KORVANE_DRIVES="C=$work/start" "$korvane") >"$work/second.log" 2>&1 || rc=$?
[ "$rc" -eq 1 ] || fail "a second copy ended with $rc, not 1: $(cat "$work/second.log")"
kill -0 "$first" || fail "the first copy died"

# The compositor ends: korvane ends too, its settings saved as at a normal end.
ini="$work/start/korvane.ini"
before=$(stat -c "%i %y" "$ini") || fail "no settings stored at the start"
kill "$kwin"
timeout 20 tail --pid="$first" -f /dev/null || fail "korvane still runs without its compositor"
[ "$(stat -c "%i %y" "$ini")" != "$before" ] ||
    fail "the settings were not saved when the compositor ended: $(tail -3 "$work/first.log")"
echo "PASS"
