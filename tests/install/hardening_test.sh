#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# hardening_test.sh "MODULES" BINARY...: the hardening of an optimised build, read from the
# built files with readelf: every executable is position independent (type DYN with an
# interpreter), has read-only relocations bound at start (GNU_RELRO, BIND_NOW), uses the
# checked (fortified) C library functions and the stack protector; the modules (shared
# objects) have RELRO and BIND_NOW.
set -uo pipefail
modules=$1
shift
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
relro_now() {
  readelf -lW "$1" | grep -q GNU_RELRO || fail "$1: no GNU_RELRO segment"
  readelf -dW "$1" | grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' || fail "$1: not BIND_NOW"
}
for f in "$@"; do
  [ -x "$f" ] || { fail "$f: not built"; continue; }
  readelf -hW "$f" | grep -qE 'Type: +DYN' || fail "$f: not a position-independent executable"
  readelf -lW "$f" | grep -q 'INTERP' || fail "$f: no interpreter (not an executable)"
  relro_now "$f"
  syms=$(readelf --dyn-syms -W "$f")
  grep -qE ' __[a-z_]+_chk(@|$)' <<<"$syms" || fail "$f: no fortified (_chk) function"
  grep -q ' __stack_chk_fail' <<<"$syms" || fail "$f: no stack protector"
done
for m in $modules; do
  relro_now "$m"
done
[ "$failures" -eq 0 ] && echo "hardening: $# programs checked"
exit $((failures > 0))
