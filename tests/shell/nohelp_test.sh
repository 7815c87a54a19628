#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Started without its help pages (the program copied alone), korvane says so without holding
# the start-up, and SIGTERM still ends it at once, saving its settings as on any end.
# $2 is the help folder compiled in: installed help there would be found, and the test skips.
set -u
korvane=$1 installed_help=$2
source "$(dirname "$0")/../korvane_script.sh"

[ -e "$installed_help/korvane/index.html" ] && { echo "help installed in $installed_help"; exit 77; }
start_work nohelp
mkdir -p "$work/bin" "$work/start" "$work/run" && chmod 700 "$work/run"
# The launcher and the status line it runs, with no ../share beside them.
cp "$korvane" "$(dirname "$korvane")/korvane-status" "$work/bin/"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/run KORVANE_DRIVES="C=$work/start"
unset KORVANE_HELP
(cd "$work/start" && exec "$work/bin/korvane") >"$work/out.log" 2>&1 &
pid=$!
pids+=("$pid")
listed() { grep -qs "Korvane Status" "$XDG_RUNTIME_DIR"/korvane-switch/*; }
held=0
wait_for 20 test -s "$work/start/korvane.pgm" || fail "no settings written: $(cat "$work/out.log")"
wait_for 10 listed || held=1
rm -f "$work/start/korvane.ini"
kill -TERM "$pid"
wait_for 5 sh -c "! kill -0 $pid 2>/dev/null" || fail "still running 5 s after SIGTERM (start-up held: $held)"
rc=0
wait "$pid" || rc=$?
[ "$held" = 0 ] || fail "the start-up was held: no status window listed"
[ "$rc" -eq 0 ] || fail "SIGTERM: exit code $rc: $(cat "$work/out.log")"
grep -q '^MainProf=' "$work/start/korvane.ini" || fail "settings not saved at the end"
echo "no help: started, ended by SIGTERM with the settings saved"
