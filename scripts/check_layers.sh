#!/usr/bin/env bash
# Dependencies point down: every #include "FOLDER/..." in src/, in headers and .cpp files
# alike, must name its own folder or one below it in the order here, so no two folders can
# include each other, directly or round a loop. Prints each breach as FILE:LINE: and exits 1
# when there is any.
# Usage: scripts/check_layers.sh [ROOT]   (ROOT holds src/; the repository by default)
set -euo pipefail
cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}"

# The folders of src/, lowest first. Same order as README "Layers".
order=(engine services model analytics history notifications cloud progression achievements
       game ui core app)
# Exceptions to the order (a folder and folders above it that it may include): none.
declare -A also=()

declare -A may=()
below=""
for f in "${order[@]}"; do
  may[$f]="$below ${also[$f]-}"
  below="$below $f"
done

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
