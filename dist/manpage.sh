#!/usr/bin/env bash
# Makes the manual page kinwell(1) from the program's own help texts: help2man turns
# `kinwell --help` into the page, and each command's --help becomes a part of COMMANDS.
# Usage: manpage.sh KINWELL HELP2MAN VERSION EXTRA.h2m OUT.1.gz
set -euo pipefail
bin="$1"; help2man="$2"; version="$3"; extra="$4"; out="$5"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One command's help as roff: "  TERM   TEXT" lines (options, script commands) become tagged
# paragraphs, "  TERM — TEXT" too (the stand-ins' settings), other lines plain text.
to_roff() {
  awk '
    function esc(s) { gsub(/\\/, "\\e", s); return s }
    function lead(s) { return s ~ /^[.\047]/ ? "\\&" s : s }
    function term(s,   t) { t = esc(s); gsub(/-/, "\\-", t); return ".TP\n\\fB" t "\\fR" }
    /^[ \t]*$/ { print ".PP"; next }
    /^          +[^ ]/ { sub(/^ +/, ""); print lead(esc($0)); next }
    /^  [^ ]/ {
      line = substr($0, 3)
      gap = index(line, "  ")
      dash = index(line, " \342\200\224 ")
      if (gap > 0) {
        desc = substr(line, gap); sub(/^ +/, "", desc)
        print term(substr(line, 1, gap - 1)); print lead(esc(desc))
      } else if (dash > 0) {
        print term(substr(line, 1, dash - 1)); print lead(esc(substr(line, dash + 5)))
      } else {
        print term(line)
      }
      next
    }
    { print lead(esc($0)); print ".br" }
  '
}

{
  echo "[COMMANDS]"
  for cmd in serve script export import restore; do
    echo ".SS \"kinwell $cmd\""
    "$bin" "$cmd" --help | to_roff
  done
  cat "$extra"
} >"$work/include.h2m"

# Dates in the page follow SOURCE_DATE_EPOCH when it is set, so a rebuild is the same page.
"$help2man" --no-info --section=1 --version-string="$version" \
  --name="hug the people you love, one small goal at a time" \
  --include="$work/include.h2m" --output="$work/kinwell.1" "$bin"
gzip -9n <"$work/kinwell.1" >"$out.tmp"
mv "$out.tmp" "$out"
