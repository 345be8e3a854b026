#!/usr/bin/env bash
# The layer check on a small tree: allowed includes pass and each kind of breach is named.
set -euo pipefail
check="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/check_layers.sh"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
put() { mkdir -p "$root/$(dirname "$1")"; printf '%s\n' "${@:2}" >"$root/$1"; }
fail() { echo "FAIL: $*"; echo "$out"; exit 1; }

put src/engine/a.h '#include <string>' '#include "engine/b.h"'
put src/model/m.cpp '#include "model/m.h"' '#include "services/s.h"'
put src/cloud/c.cpp '#include "model/m.h"'
put src/achievements/a.cpp '#include "cloud/c.h"' '#include "progression/p.h"'
put src/game/g.cpp '#include "achievements/a.h"' '#include "history/h.h"'
put src/ui/u.cpp '#include "game/g.h"' '#include "model/m.h"'
put src/core/k.cpp '#include "ui/u.h"'
put src/app/x.cpp '#include "ui/u.h"' '#include "core/k.h"'
out=$("$check" "$root" 2>&1) || fail "a tree that keeps the rules was refused"

# A loop between two folders through .cpp files alone: the upward half is named.
put src/progression/p.cpp '#include "achievements/a.h"'
if out=$("$check" "$root" 2>&1); then fail "a loop through .cpp files passed"; fi
[ "$out" = 'src/progression/p.cpp:1: src/progression may not include achievements/ (#include "achievements/a.h")' ] ||
  fail "the loop's upward include was not the one breach"
rm "$root/src/progression/p.cpp"

# Folders of one level do not include each other either: the order decides.
put src/history/h.cpp '#include "notifications/n.h"'
put src/notifications/n.cpp '#include "history/h.h"'
if out=$("$check" "$root" 2>&1); then fail "two sibling folders including each other passed"; fi
[ "$out" = 'src/history/h.cpp:1: src/history may not include notifications/ (#include "notifications/n.h")' ] ||
  fail "the sibling loop was not named by its upward include"
rm "$root/src/history/h.cpp" "$root/src/notifications/n.cpp"

put src/model/bad.cpp '#include "model/m.h"' '  #  include "ui/UI_Manager.h"' '#include "core/AppManager.h"'
put src/model/up.h '#include "game/TasksManager.h"'
put src/services/s.cpp '#include "model/Numbers.h"'
put src/engine/e.h '#include "services/s.h"'
put src/services/other.cpp '#include "app/script.h"'
put src/newfolder/n.cpp '#include "engine/a.h"'
put src/ui/up.cpp '#include "core/AppManager.h"'
if out=$("$check" "$root" 2>&1); then fail "breaches passed"; fi
for want in 'src/model/bad.cpp:2: src/model may not include ui/' \
            'src/model/bad.cpp:3: src/model may not include core/' \
            'src/model/up.h:1: src/model may not include game/' \
            'src/services/s.cpp:1: src/services may not include model/' \
            'src/engine/e.h:1: src/engine may not include services/' \
            'src/services/other.cpp:1: src/services may not include app/' \
            'src/newfolder/n.cpp:1: folder src/newfolder is not in the layer table' \
            'src/ui/up.cpp:1: src/ui may not include core/'; do
  grep -qF "$want" <<<"$out" || fail "missing: $want"
done
[ "$(wc -l <<<"$out")" -eq 8 ] || fail "expected exactly 8 breaches"
echo ok
