#!/usr/bin/env bash
# Builds build-tsan (or $KINWELL_TSAN_BUILD_DIR) with ThreadSanitizer and runs the tests that use
# threads there: the frame loop, the worker waits, the start-up signals, subscriptions, pools.
set -euo pipefail
cd "$(dirname "$0")/.."
tsan_build="${KINWELL_TSAN_BUILD_DIR:-build-tsan}"
cmake -S . -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKINWELL_TSAN=ON -DKINWELL_BENCH=OFF \
  -DKINWELL_UNITY="$(scripts/unity.sh)"
cmake --build "$tsan_build" -j "${JOBS:-3}"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  "$(cd "$tsan_build" && pwd)/tests/kinwell_tests" \
  --gtest_filter='LoopFixture.*:PrefCache.ConcurrentReaders*:AnalyticsTest.*:BootstrapTest.*:FailingFirebase.*:RemoteConfigTest.*:AnalyticsThreads.*:DeepLinkQuery.*:PageFeed.*'
