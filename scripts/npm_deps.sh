#!/usr/bin/env bash
# Installs the npm packages the end-to-end tests use (xterm.js as a second caller
# terminal, tests/e2e/xterm/package.json) into BUILD/xterm-caller, from the lock
# file, when they are missing; without node and npm it names them and stops.
# With --if-possible (the build's own step) a failure is only noted: the tests then
# compare on libvterm alone.
set -euo pipefail
soft=0
if [ "${1:-}" = "--if-possible" ]; then
  soft=1
  shift
fi
build=${1:?usage: npm_deps.sh [--if-possible] BUILD_DIR}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
target="$build/xterm-caller"
[ -d "$target/node_modules/@xterm/headless" ] && exit 0
missing=()
for tool in node npm; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -ne 0 ]; then
  echo "Missing for the xterm.js caller tests: ${missing[*]} (Debian: apt-get install nodejs npm)" >&2
  exit $((1 - soft))
fi
mkdir -p "$target"
cp "$source_dir/tests/e2e/xterm/package.json" "$source_dir/tests/e2e/xterm/package-lock.json" "$target/"
if ! (cd "$target" && npm ci --no-audit --no-fund --silent); then
  echo "npm could not install the xterm.js caller terminal into $target" >&2
  exit $((1 - soft))
fi
