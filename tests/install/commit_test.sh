#!/usr/bin/env bash
# The commit `kinwell --version` names: the sources' own HEAD, "unknown" without git or in a
# copy of the sources that lies inside another repository.
# Usage: commit_test.sh SOURCE_DIR
set -uo pipefail
src="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
commit_of() {  # DIR GIT: the commit the header names
  cmake -DSOURCE_DIR="$1" -DGIT="$2" -DOUT="$tmp/h" -P "$src/cmake/commit.cmake" || fail "commit.cmake"
  sed -n 's/^#define KINWELL_COMMIT "\(.*\)"$/\1/p' "$tmp/h"
  rm -f "$tmp/h"
}
git="$(command -v git)" || { echo "SKIP: no git"; exit 77; }

head="$(git -C "$src" rev-parse --short=12 HEAD)"
got="$(commit_of "$src" "$git")"
[ "$got" = "$head" ] || [ "$got" = "$head-modified" ] || fail "the source tree gives $got, HEAD is $head"

mkdir -p "$tmp/plain" "$tmp/repo/unpacked"
git -C "$tmp/repo" init -q && git -C "$tmp/repo" -c user.name=t -c user.email=t@t commit -q --allow-empty -m x
for dir in "$tmp/plain" "$tmp/repo/unpacked"; do
  got="$(commit_of "$dir" "$git")"
  [ "$got" = unknown ] || fail "$dir gives $got, not unknown"
done
got="$(commit_of "$src" "")"
[ "$got" = unknown ] || fail "no git gives $got"

# A change to a tracked file shows.
git -C "$tmp/repo" -c user.name=t -c user.email=t@t commit -q --allow-empty -m y
echo a >"$tmp/repo/f" && git -C "$tmp/repo" add f && git -C "$tmp/repo" -c user.name=t -c user.email=t@t commit -q -m f
echo b >"$tmp/repo/f"
got="$(commit_of "$tmp/repo" "$git")"
[ "$got" = "$(git -C "$tmp/repo" rev-parse --short=12 HEAD)-modified" ] || fail "a changed tree gives $got"
echo "commit: $head"
