#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# x_session.sh [--wm] SCREEN COMMAND...: runs COMMAND on an Xvfb of its own (SCREEN as
# WIDTHxHEIGHTxDEPTH), with openbox as its window manager when --wm is given, and exits with
# COMMAND's code; 77 (skipped) when Xvfb or openbox is missing.
# The server picks a free display number itself (-displayfd): xvfb-run -a looks for a free
# one without holding it, so two tests at once could be handed the same. -noreset: a server
# that resets when its last client leaves drops a client connecting in that moment.
set -u
wm=no
[ "${1:-}" = --wm ] && { wm=yes; shift; }
screen=$1
shift
tools=(Xvfb)
[ $wm = yes ] && tools+=(openbox xprop)
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "no $tool: skipped"; exit 77; }
done

tmp=$(mktemp -d /tmp/korvane-x-XXXXXX)
server='' manager=''
cleanup() {
    [ -n "$manager" ] && kill "$manager" 2>/dev/null && wait "$manager" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

mkfifo "$tmp/displayfd"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$tmp/displayfd" \
    >"$tmp/xvfb.log" 2>&1 &
server=$!
number=''
# The number comes once the server listens; a server that fails closes the pipe unwritten.
read -r -t 60 number <"$tmp/displayfd"
[ -n "$number" ] || { echo "FAIL: Xvfb did not start: $(cat "$tmp/xvfb.log")"; exit 1; }
export DISPLAY=":$number"
unset XAUTHORITY

if [ $wm = yes ]; then
    openbox --sm-disable >/dev/null 2>&1 &
    manager=$!
    # openbox names itself (_NET_SUPPORTING_WM_CHECK) a moment before it manages windows,
    # and a window mapped in between stays unmapped for good; it sets the work area after.
    end=$((SECONDS + 60))
    until xprop -root _NET_WORKAREA 2>/dev/null | grep -q =; do
        kill -0 "$manager" 2>/dev/null || { echo "FAIL: openbox ended at its start"; exit 1; }
        ((SECONDS < end)) || { echo "FAIL: openbox set no work area"; exit 1; }
        sleep 0.05
    done
fi

"$@"
