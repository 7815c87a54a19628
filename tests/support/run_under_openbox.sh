#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a test program on a private Xvfb with openbox as the window manager; 77 (skipped) when
# either is missing.
test_program="$1"
for tool in xvfb-run Xvfb openbox xprop; do
    command -v "$tool" >/dev/null 2>&1 || { echo "no $tool: skipped"; exit 77; }
done
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" sh -c '
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    i=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
        i=$((i + 1))
        [ $i -gt 100 ] && { echo "openbox did not start"; kill $wm; exit 1; }
        sleep 0.05
    done
    QT_QPA_PLATFORM=xcb "$0"
    rc=$?
    kill $wm 2>/dev/null
    wait $wm 2>/dev/null
    exit $rc
' "$test_program"
rc=$?
rm -rf "$runtime"
exit $rc
