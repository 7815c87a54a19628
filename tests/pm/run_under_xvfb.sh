#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a test program on a private Xvfb (a free display of its own, no window manager); 77
# (skipped) when Xvfb is missing.
test_program="$1"
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
QT_QPA_PLATFORM=xcb "$(dirname "$0")/../support/x_session.sh" 1024x768x24 "$test_program"
rc=$?
rm -rf "$runtime"
exit $rc
