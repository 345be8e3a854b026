#!/usr/bin/env bash
# Builds the program with clang, warnings as errors, in its own build dir; the tests are not
# built again (the g++ build runs them). Usage: scripts/clang_build.sh [--tests]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KINWELL_CLANG_BUILD_DIR:-$root/build-clang}"
jobs="${KINWELL_JOBS:-$(nproc)}"
targets=(kinwell)
[ "${1:-}" = "--tests" ] && targets+=(kinwell_tests)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
  -DKINWELL_WERROR=ON -DKINWELL_TESTS="$( [ "${1:-}" = "--tests" ] && echo ON || echo OFF )" \
  -DKINWELL_BENCH=OFF -DKINWELL_UNITY="$("$root/scripts/unity.sh")" >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
