# SPDX-License-Identifier: MIT
# Sourced by the shell tests that run korvane as a user would: a failure message, a wait with
# a limit, and a private work folder removed (with every process started into pids) at exit.
fail() { echo "FAIL: $*"; exit 1; }

wait_for() {  # wait_for SECONDS COMMAND...: until the command succeeds
    local end=$((SECONDS + $1)); shift
    until "$@"; do
        ((SECONDS < end)) || return 1
        sleep 0.1
    done
}

# start_work NAME: $work is a new folder /tmp/korvane-NAME-*; processes added to pids are
# killed and the folder removed when the script ends.
start_work() {
    work=$(mktemp -d "/tmp/korvane-$1-XXXXXX")
    pids=()
    trap 'for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
}
