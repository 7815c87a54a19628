#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs the process snapshot benchmark: snapshot_bench.sh [build dir] [processes] [rounds]
set -euo pipefail
build=${1:-build}
cmake --build "$build" --target snapshot_bench >/dev/null
"$build/bin/snapshot_bench" "${2:-500}" "${3:-50}"
