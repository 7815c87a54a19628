#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a test program on a private Xvfb (a free display of its own, no window manager); 77
# (skipped) when Xvfb is missing.
test_program="$1"
for tool in xvfb-run Xvfb; do
    command -v "$tool" >/dev/null 2>&1 || { echo "no $tool: skipped"; exit 77; }
done
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$test_program"
rc=$?
rm -rf "$runtime"
exit $rc
