#!/usr/bin/env bash
# `make deb`'s check: packages the build with CPack in a temporary folder and runs
# lintian over the package, which must report no error (77, skipped, when lintian
# is not installed: scripts/deps.sh installs it).
set -euo pipefail
build=$1
command -v lintian >/dev/null || { echo "lintian is not installed" >&2; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" -D CPACK_OUTPUT_FILE_PREFIX="$out" >/dev/null)
shopt -s nullglob
packages=("$out"/*.deb)
[ ${#packages[@]} -eq 1 ] || { echo "cpack made ${#packages[@]} packages" >&2; exit 1; }
status=0
lintian --fail-on error "${packages[0]}" >"$out/lintian.txt" 2>&1 || status=$?
grep -v '^running with root privileges' "$out/lintian.txt" >&2 || true
exit $status
