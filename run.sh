#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the app: ./run.sh [serve options]
# ./run.sh --install [PREFIX] installs the program instead (default prefix ~/.local) and
# its systemd user unit; see README, "Installed like a program".
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh"
build="${KINWELL_BUILD_DIR:-$root/build}"
if [ "${1:-}" = "--install" ]; then
  prefix="${2:-$HOME/.local}"
  cmake --install "$build" --prefix "$prefix"
  echo "Installed $prefix/bin/kinwell. To keep it running: systemctl --user daemon-reload &&" \
       "systemctl --user enable --now kinwell"
  exit 0
fi
exec "$build/kinwell" serve "$@"
