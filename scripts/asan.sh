#!/usr/bin/env bash
# Builds build-asan (or $KINWELL_ASAN_BUILD_DIR) with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every unit test and every `kinwell script` scenario
# there; any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
asan_build="${KINWELL_ASAN_BUILD_DIR:-build-asan}"
cmake -S . -B "$asan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKINWELL_ASAN=ON -DKINWELL_BENCH=OFF \
  -DKINWELL_UNITY="$(scripts/unity.sh)"
# Only what runs here: the program and the unit tests.
cmake --build "$asan_build" -j "${JOBS:-3}" --target kinwell kinwell_tests
# Leaks count as reports too; nothing of the app's own is suppressed.
export ASAN_OPTIONS="detect_leaks=1 abort_on_error=0 halt_on_error=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 ${UBSAN_OPTIONS:-}"
bin="$(cd "$asan_build" && pwd)"
"$bin/tests/kinwell_tests" --gtest_brief=1
failed=0
for scenario in tests/scenarios/*.kws; do
  if ! out="$(tests/scenarios/run_scenario.sh "$bin/kinwell" "$scenario" 2>&1)"; then
    echo "$out"
    echo "FAILED under ASan/UBSan: $scenario"
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "ASan/UBSan: unit tests and every scenario passed"
exit "$failed"
