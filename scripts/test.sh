#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds the suite twice (plain, and with AddressSanitizer and
# UBSan) and runs every test in both trees through ctest, then the fuzzers (scripts/fuzz.sh).
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
jobs=$(nproc)
summary=()
total_pass=0 total_fail=0 rc=0
for cfg in plain sanitize; do
  if [ "$cfg" = plain ]; then dir=build; opts=(); else dir=build-asan; opts=(-DKORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug); fi
  if ! bash scripts/build.sh "$dir" "${opts[@]}"; then
    echo "build failed: $cfg"; exit 1
  fi
  log="$dir/ctest.log"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600) 2>&1 | tee "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || rc=1
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -1)
  n=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line"); f=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$line")
  n=${n:-0}; f=${f:-0}
  total_pass=$((total_pass + n - f)); total_fail=$((total_fail + f))
  summary+=("$cfg: $((n - f))/$n")
done
# The readers of outside input under libFuzzer, each for a bounded time (FUZZ_SECONDS): each
# fuzzer counts as one test.
mkdir -p build-fuzz
log=build-fuzz/fuzz.log
bash scripts/fuzz.sh 2>&1 | tee "$log"
[ "${PIPESTATUS[0]}" -eq 0 ] || rc=1
line=$(grep -E '^fuzz: [0-9]+ passed, [0-9]+ failed' "$log" | tail -1)
p=$(sed -E 's/^fuzz: ([0-9]+) passed.*/\1/' <<<"$line"); f=$(sed -E 's/.* ([0-9]+) failed$/\1/' <<<"$line")
p=${p:-0}; f=${f:-1}
total_pass=$((total_pass + p)); total_fail=$((total_fail + f))
summary+=("fuzz: $p/$((p + f))")
echo "(${summary[*]})"
echo "tests: $total_pass passed, $total_fail failed"
exit $rc
