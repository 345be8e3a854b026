#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the installed program from there: it must
# find its layout and web files under PREFIX/share/kinwell, not in the source tree.
# Usage: install_test.sh BUILD_DIR
set -uo pipefail
build="$1"
tmp="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "cmake --install"; }
bin="$tmp/prefix/bin/kinwell"
share="$tmp/prefix/share/kinwell"
for f in "$bin" "$share/layout/scene.json" "$share/layout/settings.json" "$share/web/index.html" \
         "$share/web/main.js" "$tmp/prefix/share/systemd/user/kinwell.service" "$share/systemd/lan.conf"; do
  [ -e "$f" ] || fail "not installed: $f"
done
grep -qx "ExecStart=$tmp/prefix/bin/kinwell serve" "$tmp/prefix/share/systemd/user/kinwell.service" ||
  fail "the unit does not start the installed program"
grep -qx "ExecStart=$tmp/prefix/bin/kinwell serve --lan" "$share/systemd/lan.conf" ||
  fail "the --lan drop-in does not start the installed program"

# A headless session from the installed program.
out="$(printf 'launch\nget AppManager.useLogs\nquit\n' | "$bin" script --data "$tmp/data" - 2>&1)" ||
  fail "installed kinwell script failed: $out"
[ -n "$out" ] || fail "installed kinwell script printed nothing"

# The layout it read is the installed one: a broken installed copy is the file it names.
echo '{' >"$share/layout/scene.json"
out="$(printf 'launch\n' | "$bin" script --data "$tmp/data2" - 2>&1)" && fail "a broken installed layout was not read"
grep -q "$share/layout" <<<"$out" || fail "the installed program did not read $share/layout: $out"

# The page it serves is the installed one.
echo '<!doctype html><title>installed copy</title>' >"$share/web/index.html"
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
cp "$(dirname "$0")/../../layout/scene.json" "$share/layout/scene.json"
"$bin" serve --data "$tmp/data3" --port "$port" >"$tmp/serve.out" 2>"$tmp/serve.err" &
pid=$!
for _ in $(seq 100); do grep -q 'running at' "$tmp/serve.out" 2>/dev/null && break; sleep 0.1; done
grep -q 'running at' "$tmp/serve.out" || { cat "$tmp/serve.err"; fail "installed kinwell serve did not start"; }
curl -fsS "http://127.0.0.1:$port/" | grep -q 'installed copy' || fail "installed kinwell serve did not serve $share/web"
echo "installed program runs from $tmp/prefix"
