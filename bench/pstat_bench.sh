#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs the Load view benchmark: pstat_bench.sh [build dir] [processes] [rounds]
set -euo pipefail
build=${1:-build}
cmake --build "$build" --target pstat_bench >/dev/null
TZ=UTC QT_QPA_PLATFORM=offscreen "$build/bin/pstat_bench" "${2:-500}" "${3:-30}" 2>/dev/null
