#!/usr/bin/env bash
# Makes the Debian package from the build (cpack, no rebuild), checks what it holds, runs
# lintian on it (an error fails) and starts the program extracted from it.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR VERSION   (exit 77: skipped, the tools are missing)
set -uo pipefail
build="$1"; src="$2"; version="$3"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# Where the tools are missing the test is skipped, saying so; CI installs them, so there a
# missing one fails.
skip() { echo "SKIP: $* (scripts/setup.sh --tests installs it)"; [ "${CI:-}" = true ] && exit 1; exit 77; }
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done
[ -f "$build/dist/kinwell.1.gz" ] || skip "no manual page was built: help2man is missing"

cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log"; fail "cpack"; }
deb="$tmp/out/kinwell_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$tmp/out"; fail "no $(basename "$deb")"; }

# What it holds, and nothing of the build tree or the sources beyond that.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$tmp/contents"
# Every file of the sources' web and layout folders is under /usr/share/kinwell.
packaged="$( (cd "$src" && find web layout -type f) | sed 's|^|/usr/share/kinwell/|')"
[ -n "$packaged" ] || fail "no web or layout files in $src"
for f in /usr/bin/kinwell $packaged \
         /usr/share/kinwell/systemd/lan.conf /usr/share/systemd/user/kinwell.service \
         /usr/share/man/man1/kinwell.1.gz /usr/share/bash-completion/completions/kinwell \
         /usr/share/doc/kinwell/copyright /usr/share/doc/kinwell/changelog.gz; do
  grep -qx "$f" "$tmp/contents" || fail "the package lacks $f"
done
stray="$(grep -v -E '^/usr/(bin/kinwell|share/(kinwell|systemd/user|man/man1|bash-completion/completions|doc/kinwell)(/|$))' "$tmp/contents" |
         grep -v -x -E '/usr/|/usr/bin/|/usr/share/|/usr/share/(systemd|man|bash-completion|doc)/')"
[ -z "$stray" ] || fail "the package holds files it should not: $stray"
depends="$(dpkg-deb -f "$deb" Depends)"
for lib in libc6 libsqlite3 libicu libssl3 libfmt; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

# lintian: errors fail, warnings are shown.
lintian --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1
grep -v -e '^running with root privileges' "$tmp/lintian.log"
grep -q '^E: ' "$tmp/lintian.log" && fail "lintian reports errors"

# The program as the package installs it: it names its version and commit, finds its layout
# and web files under usr/share/kinwell beside its usr/bin, and the unit starts /usr/bin/kinwell.
dpkg-deb -x "$deb" "$tmp/root"
bin="$tmp/root/usr/bin/kinwell"
help="$("$bin" serve --help 2>&1)" || fail "serve --help failed: $help"
grep -q -- '--verbose' <<<"$help" || fail "serve --help: $help"
"$bin" --version | grep -qE "^kinwell $version \(commit ([0-9a-f]{7,}(-modified)?|unknown)\)$" ||
  fail "--version: $("$bin" --version)"
grep -qx 'ExecStart=/usr/bin/kinwell serve' "$tmp/root/usr/share/systemd/user/kinwell.service" ||
  fail "the unit does not start /usr/bin/kinwell"
zcat "$tmp/root/usr/share/man/man1/kinwell.1.gz" | grep -q '^\.SS "kinwell serve"' ||
  fail "the manual page has no part on kinwell serve"
echo '{' >"$tmp/root/usr/share/kinwell/layout/scene.json"
out="$(printf 'launch\n' | "$bin" script --data "$tmp/data" - 2>&1)" && fail "a broken packaged layout was not read"
grep -q "$tmp/root/usr/share/kinwell/layout" <<<"$out" || fail "the program did not read its packaged layout: $out"
echo "package $(basename "$deb") checked"
