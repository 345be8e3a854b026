#!/usr/bin/env bash
# Builds build-tsan with ThreadSanitizer and runs the analytics tests (the ones that use
# worker threads, the start-up signals, the subscription lists and the pools) there.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKINWELL_TSAN=ON -DKINWELL_BENCH=OFF
cmake --build build-tsan -j "${JOBS:-3}"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  ./build-tsan/tests/kinwell_tests \
  --gtest_filter='AnalyticsTest.*:FailingFirebase.*:RemoteConfigTest.*:AnalyticsThreads.*:DeepLinkQuery.*'
