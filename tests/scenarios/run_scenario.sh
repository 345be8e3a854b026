#!/usr/bin/env bash
# Runs FILE.kws through `kinwell script` on a fresh data directory and checks its output.
# Usage: run_scenario.sh KINWELL FILE.kws
#
# The file names the output lines that matter, in order, next to the commands they check:
#   #> TEXT    a line equal to TEXT (after "#> "; leading spaces count, a bare "#>" is an empty line)
#   #~ REGEX   a line matching the extended regular expression REGEX as a whole
#   #| TEXT    the line right after the previous expectation's line is equal to TEXT: nothing
#              else was printed in between (a tree's further lines, the next command's output)
#   #- REGEX   no line matching REGEX between the previous expectation's line and the next one's
#              (or the end), e.g. "#- .*Tea, then a hug.*" for a text that must not be logged;
#              "#- .*" after a command: it prints nothing; at the end of the file: nothing more
# In "#> error: @: REASON" (or "#| error: @: ...") the @ stands for the line of the command above it.
# Each expected line must come after the one the previous expectation matched; other lines may
# come between (log lines the case is not about). Every "error:" line must be expected. A file
# with no expectation fails, so no scenario silently checks nothing.
# Older scenarios with a FILE.out beside them are compared with it whole instead;
# scripts/scenario_expect.py writes their expectations into the script ("#?" lines it leaves,
# log lines to decide on, fail here until each is made "#>" or deleted).
set -uo pipefail
bin="$1"; scenario="$2"
golden="${scenario%.kws}.out"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
actual="$data/actual.out"
"$bin" script --data "$data/data" --seed 1 "$scenario" >"$actual" 2>"$data/stderr"
status=$?

if [ -f "$golden" ]; then
  if ! diff -u "$golden" "$actual"; then
    echo "scenario output differs from $golden (status $status)"
    cat "$data/stderr"
    exit 1
  fi
  expects_error() { grep -q '^error: ' "$golden"; }
else
  if ! awk -v kws="$scenario" '
    FNR == NR {
      if ($0 !~ /^[ \t]*(#|$)/) command = FNR
      if ($0 ~ /^#\?( |$)/ && !undecided) undecided = FNR
      if (match($0, /^#[>~|-]( |$)/)) {
        n++; kind[n] = substr($0, 2, 1); text[n] = substr($0, 4); at[n] = FNR
        if (kind[n] != "~" && substr(text[n], 1, 10) == "error: @: ")
          text[n] = "error: " command ": " substr(text[n], 11)
        if (kind[n] != "-") wanted++
      }
      next
    }
    { out[++lines] = $0 }
    function hit(i, l) { return kind[i] == ">" || kind[i] == "|" ? (l == text[i]) : (l ~ ("^(" text[i] ")$")) }
    function show(from,   k) {
      for (k = from; k <= lines && k < from + 8; k++) printf "  %5d | %s\n", k, out[k]
      if (from > lines) print "  (end of output)"
    }
    # Fails on any "#-" line just before expectation j (going up) found in output lines from..to.
    function absent(j, from, to,   k) {
      for (; j >= 1 && kind[j] == "-"; j--)
        for (k = from; k <= to; k++) if (hit(j, out[k])) {
          printf "%s:%d: unexpected line at output line %d:\n  #- %s\n", kws, at[j], k, text[j]
          show(k); bad = 1; return 1
        }
      return 0
    }
    END {
      if (undecided) {
        print kws ":" undecided ": an undecided \"#?\" line: make it \"#>\" or delete it"; exit 1
      }
      if (!wanted) { print kws ": no expectations (#>, #~ or #| lines): the scenario would check nothing"; exit 1 }
      pos = 0; bad = 0
      for (i = 1; i <= n; i++) {
        if (kind[i] == "-") continue
        found = 0
        if (kind[i] == "|") {
          if (pos && pos < lines && hit(i, out[pos + 1])) found = pos + 1
        } else
          for (k = pos + 1; k <= lines; k++) if (hit(i, out[k])) { found = k; break }
        if (!found && kind[i] == "|") {
          printf "%s:%d: expected right after output line %d:\n  #| %s\n", kws, at[i], pos, text[i]
          print "output from there:"; show(pos + 1)
          bad = 1; break
        }
        if (!found) {
          printf "%s:%d: expected line not found after output line %d:\n  #%s %s\n",
                 kws, at[i], pos, kind[i], text[i]
          print "output from there:"; show(pos + 1)
          for (k = 1; k <= pos; k++) if (hit(i, out[k])) { printf "(it appears earlier, at output line %d)\n", k; break }
          bad = 1; break
        }
        # The "#-" lines since the previous expectation must not occur in between.
        if (absent(i - 1, pos + 1, found - 1)) break
        pos = found; used[found] = 1
      }
      if (!bad) absent(n, pos + 1, lines)
      # A failing command is never noise: each error line must be expected.
      for (k = 1; !bad && k <= lines; k++) if (out[k] ~ /^error: / && !used[k]) {
        printf "%s: unexpected error at output line %d:\n", kws, k; show(k); bad = 1
      }
      exit bad
    }' "$scenario" "$actual"; then
    echo "(kinwell script exited with $status)"
    cat "$data/stderr"
    exit 1
  fi
  expects_error() { grep -q '^#[>|~] error: ' "$scenario"; }
fi
# A scenario that expects errors says so (status 1); otherwise it must succeed.
if [ "$status" -ne 0 ] && { [ "$status" -ne 1 ] || ! expects_error; }; then
  echo "kinwell script exited with $status"
  exit 1
fi
