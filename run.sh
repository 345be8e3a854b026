#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the app: ./run.sh [serve options]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$root/scripts/setup.sh"
exec "${KINWELL_BUILD_DIR:-$root/build}/kinwell" serve "$@"
