#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# KORVANE with a print server that drips its replies (one byte every 50 ms) as its default
# spooler: the status log still gets a line every second, and SIGTERM ends the program within
# one second, whatever the server does, saving its settings.
# korvane_spool_test.sh KORVANE_BINARY HOSTILE_SERVER_SCRIPT
set -u
korvane=$1
hostile=$2
source "$(dirname "$0")/../korvane_script.sh"

start_work spool
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/run KORVANE_DRIVES="C=$work"
mkdir -p "$work/run" && chmod 700 "$work/run"

lines() { [ -f "$work/korvane.log" ] && wc -l <"$work/korvane.log" || echo 0; }
logged() { [ "$(lines)" -ge "${1:-1}" ]; }

python3 "$hostile" drip >"$work/port" &
pids+=($!)
wait_for 10 test -s "$work/port" || fail "the dripping server did not start"
export CUPS_SERVER=127.0.0.1:$(cat "$work/port")

# A first run writes the settings; then the spool field on, logging from the start, every
# second, for an hour.
(cd "$work" && exec "$korvane") >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
wait_for 20 test -s "$work/korvane.pgm" || fail "no settings written: $(cat "$work/first.log")"
kill -TERM "$first"
wait "$first"
python3 - "$work/korvane.ini" <<'PY' || fail "settings record not found"
import re, struct, sys
path = sys.argv[1]
text = open(path, encoding="latin-1").read()
m = re.search(r"^MainProf=([0-9A-Fa-f ]+)$", text, re.M)
record = bytearray.fromhex(m.group(1).replace(" ", ""))
for offset, value in ((3 * 4, 1), (0x40, 1), (0x12B, 1), (0x12F, 60)):  # spool on, logging
    record[offset:offset + 4] = struct.pack("<i", value)
text = text[:m.start(1)] + record.hex().upper() + text[m.end(1):]
open(path, "w", encoding="latin-1").write(text)
PY

(cd "$work" && exec "$korvane") >"$work/second.log" 2>&1 &
pid=$!
pids+=("$pid")
wait_for 15 logged || fail "no status log line: $(cat "$work/second.log")"
before=$(lines)
began=$(date +%s%N)
# One line a second: three new ones while the server drips, within four or five seconds (the
# wait counts whole seconds).
wait_for 5 logged $((before + 3)) || fail "the status log stalled: $before then $(lines) lines in 5 s"
waited=$((($(date +%s%N) - began) / 1000000))

cp -p "$work/korvane.ini" "$work/before.ini"
start=$(date +%s%N)
kill -TERM "$pid"
rc=0
wait "$pid" || rc=$?
took=$((($(date +%s%N) - start) / 1000000))
[ "$rc" -eq 0 ] || fail "SIGTERM: exit code $rc: $(cat "$work/second.log")"
[ "$took" -lt 1000 ] || fail "SIGTERM took $took ms"
# Ended in the middle of a pass, it still saves its settings, whole.
[ "$work/korvane.ini" -nt "$work/before.ini" ] || fail "SIGTERM: the settings were not saved"
grep -q '^MainProf=' "$work/korvane.ini" || fail "SIGTERM: the saved settings are not whole"
echo "ok: 3 log lines in $waited ms, SIGTERM ended korvane in $took ms"
