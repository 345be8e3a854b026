#!/usr/bin/env bash
# Installs what the build needs from Debian's archive, then configures and builds.
# Usage: scripts/setup.sh [--tests]   (sourced by run.sh and test.sh)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
want_tests=0
[ "${1:-}" = "--tests" ] && want_tests=1

packages=(build-essential cmake ninja-build pkg-config libsqlite3-dev libfmt-dev
          nlohmann-json3-dev libcpp-httplib-dev libcli11-dev libicu-dev
          libqrencode-dev libssl-dev libnotify-bin)
# The Debian package (cmake --build build --target package): its manual page is made by
# help2man, its dependencies are found by dpkg-shlibdeps.
packages+=(help2man dpkg-dev)
if [ "$want_tests" = 1 ]; then
  # The colour emoji font lets the browser tests draw emoji instead of boxes; the sqlite3
  # shell holds the store locked as another program would.
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev fonts-noto-color-emoji sqlite3)
  # The package test checks the .deb with lintian.
  packages+=(lintian)
  # CI also builds with clang and checks the format.
  packages+=(clang clang-format)
  # A machine may already carry its own Node.js or browser; only add Debian's when absent.
  command -v chromium >/dev/null 2>&1 || packages+=(chromium)
  command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build="${KINWELL_BUILD_DIR:-$root/build}"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKINWELL_WERROR="$werror" \
  -DKINWELL_UNITY="$("$root/scripts/unity.sh")" \
  -DKINWELL_TESTS="$( [ "$want_tests" = 1 ] && echo ON || echo OFF )" \
  -DKINWELL_BENCH="$( [ "$want_tests" = 1 ] && echo ON || echo OFF )" >/dev/null
jobs="${KINWELL_JOBS:-$(nproc)}"
cmake --build "$build" -j "$jobs"

if [ "$want_tests" = 1 ] && [ -f "$root/tests/browser/package.json" ]; then
  # Install again whenever a package the tests list is missing (a checkout that gained one).
  missing_js=$(cd "$root/tests/browser" && node -e '
    const p = require("./package.json"), fs = require("fs");
    const deps = Object.keys({...p.dependencies, ...p.devDependencies});
    console.log(deps.filter(d => !fs.existsSync("node_modules/" + d + "/package.json")).join(" "));')
  if [ -n "$missing_js" ]; then
    (cd "$root/tests/browser" && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
