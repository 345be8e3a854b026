#!/usr/bin/env bash
# Dependencies point down: every #include "FOLDER/..." in src/ must name a folder the including
# folder may use. Prints each breach as FILE:LINE: and exits 1 when there is any.
# Usage: scripts/check_layers.sh [ROOT]   (ROOT holds src/; the repository by default)
set -euo pipefail
cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}"

# Which folders each folder of src/ may include (its own always). Same table as README "Layers".
mid="model progression achievements notifications cloud analytics history"
declare -A may=(
  [engine]=""
  [services]="engine"
  [ui]="engine services $mid core"
  [core]="engine services $mid ui"
  [app]="engine services $mid ui core"
)
# The middle layers may include one another.
for f in $mid; do may[$f]="engine services $mid"; done

bad=0
while IFS=: read -r file line text; do
  from=${file#src/}; from=${from%%/*}
  to=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$text")
  [ "$to" = "$from" ] && continue
  [[ " ${may[$from]-} " == *" $to "* ]] && continue
  if [ -z "${may[$from]+set}" ]; then
    echo "$file:$line: folder src/$from is not in the layer table"
  else
    echo "$file:$line: src/$from may not include $to/ ($text)"
  fi
  bad=1
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' src --include='*.h' --include='*.cpp')
exit $bad
