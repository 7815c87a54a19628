#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a test program on a private Xvfb with openbox as the window manager; 77 (skipped) when
# either is missing.
test_program="$1"
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
unset QT_QPA_PLATFORM
"$(dirname "$0")/x_session.sh" --wm 1280x1024x24 env QT_QPA_PLATFORM=xcb "$test_program"
rc=$?
rm -rf "$runtime"
exit $rc
