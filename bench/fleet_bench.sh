#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# fleet_bench.sh [build dir] [hosts] [rounds]: builds bench/fleet_bench.cpp and runs it on one
# CPU under offscreen (docs/bench.md, "Fleet window").
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
cmake --build "$dir" -j4 --target fleet_bench >/dev/null
QT_QPA_PLATFORM=offscreen taskset -c 0 "$dir/bin/fleet_bench" "${2:-1000}" "${3:-5}" 2>/dev/null
