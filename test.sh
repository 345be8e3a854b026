#!/usr/bin/env bash
# Installs what is missing (test packages too), builds and runs every test with ctest.
# Extra arguments go to ctest, e.g. ./test.sh -R scenario.first_launch
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh" --tests
# Dependencies point down; a breach fails at once, before any test runs.
"$root/scripts/check_layers.sh"
build="${KINWELL_BUILD_DIR:-$root/build}"
jobs="${KINWELL_JOBS:-$(nproc)}"
# The thread-using tests also run under ThreadSanitizer in CI (KINWELL_TSAN=1 asks for it here),
# and every unit test and scenario under AddressSanitizer + UBSan (KINWELL_ASAN=1).
if [ "${CI:-}" = "true" ] || [ "${KINWELL_TSAN:-0}" = 1 ]; then
  JOBS="$jobs" "$root/scripts/tsan.sh"
fi
if [ "${CI:-}" = "true" ] || [ "${KINWELL_ASAN:-0}" = 1 ]; then
  JOBS="$jobs" "$root/scripts/asan.sh"
fi
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
