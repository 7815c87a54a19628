#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program's files on a disk that refuses them: a read-only start directory (a read-only
# bind mount in a mount namespace of its own) and a directory where korvane.ini belongs are
# said on stderr, the program runs on, and it ends with a non-zero exit code.
set -u
korvane=$1
source "$(dirname "$0")/../korvane_script.sh"
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d /tmp/korvane-files-XXXXXX)
first=
cleanup() {
    [ -n "$first" ] && kill -KILL "$first" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

listed() { grep -qs "Korvane Status" "$XDG_RUNTIME_DIR"/korvane-switch/*; }

# run DIR WHAT: korvane from DIR until it is up, then SIGTERM; checks stderr and the exit code.
run() {
    local dir=$1 what=$2
    mkdir -p "$work/run-$what" && chmod 700 "$work/run-$what"
    export XDG_RUNTIME_DIR=$work/run-$what KORVANE_DRIVES="C=$dir"
    (cd "$dir" && exec "$korvane") >"$work/$what.log" 2>&1 &
    first=$!
    wait_for 20 listed || fail "$what: no status window: $(cat "$work/$what.log")"
    wait_for 10 grep -q "not saved" "$work/$what.log" ||
        fail "$what: the failed save was not said: $(cat "$work/$what.log")"
    kill -0 "$first" || fail "$what: the program ended"
    kill -TERM "$first"
    local rc=0
    wait "$first" || rc=$?
    first=
    [ "$rc" -ne 0 ] || fail "$what: exit code 0 after a failed save"
    echo "$what: said ($(grep -m1 'not saved' "$work/$what.log")), exit code $rc"
}

# A directory in the way of korvane.ini; korvane.pgm beside it is saved as ever.
mkdir -p "$work/dir/korvane.ini"
run "$work/dir" directory
[ -s "$work/dir/korvane.pgm" ] || fail "directory: the program list was not saved"

# A read-only start directory holding the settings of an earlier run.
mkdir -p "$work/ro"
if ! unshare -m true 2>/dev/null; then
    echo "SKIP: no mount namespace (needs root)"
    exit 77
fi
printf 'earlier\n' >"$work/ro/korvane.pgm"
export -f run wait_for listed fail
export korvane work
unshare -m --propagation private bash -c '
    mount --bind "$work/ro" "$work/ro" && mount -o remount,bind,ro "$work/ro" || exit 77
    first=
    run "$work/ro" read-only
' || { rc=$?; [ "$rc" -eq 77 ] && { echo "SKIP: no read-only bind mount"; exit 77; }; exit 1; }
[ "$(cat "$work/ro/korvane.pgm")" = earlier ] || fail "read-only: the old file changed"
echo passed
