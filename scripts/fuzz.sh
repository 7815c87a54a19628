#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer harnesses of tests/fuzz with clang into build-fuzz/ and runs each for a
# bounded time (FUZZ_SECONDS, default 20) from its seed corpus in tests/fuzz/corpus/.
# New inputs collect in build-fuzz/corpus/, crashes in build-fuzz/artifacts/. Fails when a
# harness does not build or a fuzzer finds a crash, a leak, a hang or a broken property.
# Usage: scripts/fuzz.sh [harness ...]   (default: all)
set -uo pipefail
cd "$(dirname "$0")/.."
dir=build-fuzz
seconds=${FUZZ_SECONDS:-20}
all=(profile programlist configline wildcard parameters ippreply)
names=("${@:-${all[@]}}")

mkdir -p "$dir"
if ! cmake -S tests/fuzz -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    >"$dir/configure.log" 2>&1; then
  cat "$dir/configure.log"
  echo "fuzz: build failed"
  echo "fuzz: 0 passed, ${#names[@]} failed"
  exit 1
fi
targets=()
for n in "${names[@]}"; do targets+=("fuzz_$n"); done
if ! cmake --build "$dir" --target "${targets[@]}"; then
  echo "fuzz: build failed"
  echo "fuzz: 0 passed, ${#names[@]} failed"
  exit 1
fi

# Leaks count as findings unless the caller's ASAN_OPTIONS say otherwise (scripts/test.sh
# turns leak checks off for machines where LeakSanitizer cannot run).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
pass=0 fail=0
for n in "${names[@]}"; do
  corpus="$dir/corpus/$n" artifacts="$dir/artifacts/$n"
  mkdir -p "$corpus" "$artifacts"
  log="$dir/fuzz_$n.log"
  # New inputs go to the first directory, so the seeds in the tree stay as written.
  if "$dir/fuzz_$n" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "tests/fuzz/corpus/$n" \
      >"$log" 2>&1; then
    pass=$((pass + 1))
    echo "fuzz $n: ok ($(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$') runs)"
  else
    fail=$((fail + 1))
    tail -n 40 "$log"
    echo "fuzz $n: FAILED (log $log, input in $artifacts/)"
  fi
done
echo "fuzz: $pass passed, $fail failed"
[ "$fail" -eq 0 ]
