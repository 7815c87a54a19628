#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds the five programs and starts korvane. Korvane keeps its settings
# (korvane.ini, korvane.pgm) and its log in the directory it is started from: this one is
# started from the directory you run the script in. Arguments go to korvane (/C25, /D).
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "korvane needs a display, and none is set (DISPLAY is empty)."
    echo "Run this in an X session, or ssh -X into one. Nothing was started."
    exit 1
fi

bash scripts/install-deps.sh
if [ -n "${DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ] && ! xprop -root >/dev/null 2>&1; then
    echo "korvane cannot reach the display $DISPLAY (is the X server running, may you use it?)."
    echo "Nothing was started."
    exit 1
fi

cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"

cd "$here"
echo "starting korvane in $here"
exec "$root/build/bin/korvane" "$@"
