#!/usr/bin/env bash
# Runs every benchmark program of a build and prints its figures: make bench.
# Usage: scripts/bench.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: scripts/bench.sh BUILD_DIR}
build=$(cd "$build" && pwd)
shopt -s nullglob
programs=("$build"/bench/bench_*)
if [ ${#programs[@]} -eq 0 ]; then
  echo "No benchmark programs in $build/bench (configure with -DVORLASK_BENCH=ON)" >&2
  exit 1
fi
# The session benchmarks start the real binaries from the build.
export VORLASK_BUILD_DIR="$build"
status=0
for program in "${programs[@]}"; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program" --benchmark_counters_tabular=true || { echo "$(basename "$program") failed" >&2; status=1; }
done
exit $status
