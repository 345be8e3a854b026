#!/usr/bin/env bash
# Runs FILE.kws through `kinwell script` on a fresh data directory and compares its output
# with FILE.out. Usage: run_scenario.sh KINWELL FILE.kws
set -uo pipefail
bin="$1"; scenario="$2"
expected="${scenario%.kws}.out"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
actual="$data/actual.out"
"$bin" script --data "$data/data" --seed 1 "$scenario" >"$actual" 2>"$data/stderr"
status=$?
if ! diff -u "$expected" "$actual"; then
  echo "scenario output differs from $expected (status $status)"
  cat "$data/stderr"
  exit 1
fi
# A scenario that expects errors says so in its output; otherwise it must succeed.
if [ "$status" -ne 0 ] && ! grep -q '^error: ' "$expected"; then
  echo "kinwell script exited with $status"
  exit 1
fi
