#!/usr/bin/env bash
# The document check on a planted page: each kind of wrong citation is named with its line.
# Usage: check_docs_test.sh KINWELL
set -euo pipefail
kinwell="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
doc="$dir/web-api.md"
cat >"$doc" <<'DOC'
A controller registers with `KINWELL_REGISTER_CLASS(UI_History)`.
Its code is in `src/ui/NoSuchScreen.cpp`, beside src/ui/UI_History.cpp.
The page asks `GET /api/nowhere`, and `POST /api/input` is real.
See [the rules](nowhere.md) and [the script](../no-such-dir/script.md).

```sh
kinwell serve --no-such-flag
kinwell script --lan tests/scenarios/intro.kws
kinwell serv --data /tmp/x
```

```kws
pref-set Greeting text "hi"
pref Greeting
#> Greeting = text "bye"
```
DOC
fail() { echo "FAIL: $*"; echo "$out"; exit 1; }
if out=$(node "$here/check_docs.mjs" "$root" "$kinwell" "$doc" 2>&1); then fail "a wrong page passed"; fi
for want in \
    "$doc:1: no 'KINWELL_REGISTER_CLASS' in the tree" \
    "$doc:2: no file or folder 'src/ui/NoSuchScreen.cpp' in the tree" \
    "$doc:3: 'GET /api/nowhere': no such route in src/app" \
    "$doc:4: link to 'nowhere.md': no such file" \
    "$doc:7: '--no-such-flag': not an option of 'kinwell serve'" \
    "$doc:8: '--lan': not an option of 'kinwell script'" \
    "$doc:9: 'kinwell serv': no such subcommand" \
    "$doc:12: the kws example fails:" \
    "$doc:15: expected line not found"; do
  grep -qF "$want" <<<"$out" || fail "missing: $want"
done
# Only those: the real names on the same lines pass.
[ "$(grep -c "^$doc:[0-9]*: " <<<"$out")" -eq 10 ] || fail "expected exactly 10 problems"
echo ok
