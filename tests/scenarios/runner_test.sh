#!/usr/bin/env bash
# Checks run_scenario.sh itself: each case is a small script with its expectations and whether
# the runner must pass or fail it. Usage: runner_test.sh KINWELL
set -uo pipefail
bin="$1"
runner="$(dirname "$0")/run_scenario.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
failures=0

# check NAME pass|fail SCRIPT [GOLDEN]: with GOLDEN, NAME.out is written beside the script.
check() {
  local name="$1" want="$2"
  printf '%s' "$3" >"$dir/$name.kws"
  [ $# -ge 4 ] && printf '%s' "$4" >"$dir/$name.out"
  local got=pass
  "$runner" "$bin" "$dir/$name.kws" >"$dir/$name.log" 2>&1 || got=fail
  if [ "$got" != "$want" ]; then
    echo "case $name: the runner said $got, expected $want"
    cat "$dir/$name.log"
    failures=$((failures + 1))
  fi
}

# A store read before and after a write: two lines of output.
body=$'pref A\npref-set A int 3\npref A\n'
check named pass "$body"$'#> A absent\n#> A = int 3\n'
check none fail "$body"$'# only a comment\n'
check undecided fail "$body"$'#> A absent\n#? A = int 3\n'
check only_absent fail "$body"$'#- A = int 4\n'
check wrong_text fail "$body"$'#> A = int 4\n'
check out_of_order fail "$body"$'#> A = int 3\n#> A absent\n'
check regex pass "$body"$'#~ A = int [0-9]+\n'
check regex_whole_line fail "$body"$'#~ A = int\n'
check right_after pass "$body"$'#> A absent\n#| A = int 3\n'
check right_after_gap fail $'pref A\npref B\npref-set A int 3\npref A\n#> A absent\n#| A = int 3\n'
check absent_between fail "$body"$'pref B\n#> A absent\n#- A = int .*\n#> B absent\n'
check absent_at_end fail "$body"$'#> A absent\n#- A = int 3\n'
check absent_holds pass "$body"$'#- A = int .*\n#> A absent\n'
# Errors: "@" is the command's line; an error nobody expected fails even if the rest is named.
check error_named pass $'bogus\n#> error: @: unknown command \'bogus\'\n'
check error_wrong_line fail $'bogus\n#> error: 3: unknown command \'bogus\'\n'
check error_unexpected fail $'bogus\npref A\n#> A absent\n'
# A .out file beside the script: the whole output is compared, as before.
check golden pass "$body" $'A absent\nA = int 3\n'
check golden_differs fail "$body" $'A absent\nA = int 4\n'

[ "$failures" -eq 0 ] || { echo "$failures case(s) wrong"; exit 1; }
