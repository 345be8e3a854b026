#!/usr/bin/env bash
# The bash completion offers exactly the commands and, for each command, exactly the options
# that the program's --help lists; an option naming a folder completes folders.
# Usage: completion_test.sh KINWELL COMPLETION_FILE
set -uo pipefail
bin="$1"
# shellcheck source=/dev/null
source "$2"
fail() { echo "FAIL: $*"; exit 1; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

complete_words() {  # the words offered after "kinwell ARGS... CUR"
  COMP_WORDS=(kinwell "$@")
  COMP_CWORD=$(($# ))
  COMPREPLY=()
  _kinwell
  printf '%s\n' "${COMPREPLY[@]}" | sort
}
long_options() {  # the long options a help text lists
  grep -oE '^  (-[a-z],)?--[a-z-]+' | sed -E 's/^  (-[a-z],)?//' | sort -u
}

commands="$("$bin" --help | sed -n '/^Subcommands:/,$p' | grep -oE '^  [a-z]+' | tr -d ' ' | sort)"
[ -n "$commands" ] || fail "no commands in kinwell --help"
offered="$(complete_words "" | grep -v '^-')"
[ "$offered" = "$commands" ] || fail "commands offered: $offered; kinwell --help lists: $commands"

for cmd in $commands; do
  want="$("$bin" "$cmd" --help | long_options)"
  got="$(complete_words "$cmd" --)"
  [ "$got" = "$want" ] || fail "kinwell $cmd: offered $(echo $got), --help lists $(echo $want)"
done

mkdir "$tmp/folder" && touch "$tmp/file"
got="$(complete_words serve --data "$tmp/")"
[ "$got" = "$tmp/folder" ] || fail "serve --data offers $got, not the folder alone"
got="$(complete_words import "$tmp/f")"
[ "$(echo $got)" = "$tmp/file $tmp/folder" ] || fail "import FILE offers $got"
echo "completion matches the help of: $(echo $commands)"
