#!/usr/bin/env bash
# The layer check on a small tree: allowed includes pass and each kind of breach is named.
set -euo pipefail
check="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/check_layers.sh"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
put() { mkdir -p "$root/$(dirname "$1")"; printf '%s\n' "${@:2}" >"$root/$1"; }
fail() { echo "FAIL: $*"; echo "$out"; exit 1; }

put src/engine/a.h '#include <string>' '#include "engine/b.h"'
put src/model/m.cpp '#include "model/m.h"' '#include "services/s.h"' '#include "cloud/c.h"'
put src/ui/u.cpp '#include "core/AppManager.h"' '#include "model/m.h"'
put src/app/x.cpp '#include "ui/u.h"'
out=$("$check" "$root" 2>&1) || fail "a tree that keeps the rules was refused"

put src/model/bad.cpp '#include "model/m.h"' '  #  include "ui/UI_Manager.h"' '#include "core/AppManager.h"'
put src/services/s.cpp '#include "model/Numbers.h"'
put src/engine/e.h '#include "services/s.h"'
put src/services/other.cpp '#include "app/script.h"'
put src/newfolder/n.cpp '#include "engine/a.h"'
if out=$("$check" "$root" 2>&1); then fail "breaches passed"; fi
for want in 'src/model/bad.cpp:2: src/model may not include ui/' \
            'src/model/bad.cpp:3: src/model may not include core/' \
            'src/services/s.cpp:1: src/services may not include model/' \
            'src/engine/e.h:1: src/engine may not include services/' \
            'src/services/other.cpp:1: src/services may not include app/' \
            'src/newfolder/n.cpp:1: folder src/newfolder is not in the layer table'; do
  grep -qF "$want" <<<"$out" || fail "missing: $want"
done
[ "$(wc -l <<<"$out")" -eq 6 ] || fail "expected exactly 6 breaches"
echo ok
