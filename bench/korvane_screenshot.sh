#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the picture of the status line shown in the README: korvane with every monitor on,
# on a 1280-pixel Xvfb screen with openbox, cropped to the line. Writes docs/korvane-status.png.
# Usage: bench/korvane_screenshot.sh [build/bin/korvane]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
KORVANE=$(realpath "${1:-build/bin/korvane}")
export KORVANE
if [ "${2:-}" != --inside ]; then
    source bench/korvane_common.sh
    apt_need xvfb xauth openbox x11-utils imagemagick fonts-dejavu-core
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" bash "$0" "$KORVANE" --inside
fi
source bench/korvane_common.sh
unset QT_QPA_PLATFORM
work=$(mktemp -d /tmp/korvane-shot-XXXXXX)
trap 'kill $KORVANE_PID $WM_PID 2>/dev/null; wait; rm -rf "$work"' EXIT
start_wm
settings_all_on "$work"
start_korvane "$work"
sleep 4  # the first compositions, and every monitor has run once
id=$(xwininfo -root -tree | awk '/"Korvane Status"/ && !id {id = $1} END {print id}')
height=$(xwininfo -id "$id" | awk '/Height:/ {print $2}')
import -window root -crop "1280x${height}+0+0" +repage "$root/docs/korvane-status.png"
echo "docs/korvane-status.png: 1280 x $height"
