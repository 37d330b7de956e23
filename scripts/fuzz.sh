#!/usr/bin/env bash
# Runs every libFuzzer target in a build over its seed corpus: "short" for the quick
# run of `make test` (all targets at once, each for at most 20000 inputs or 10 s),
# or a number of seconds each for `make fuzz`: each target stops after that time or
# 10 million inputs, whichever comes first, FUZZ_JOBS targets at a time (default 1).
# The summary gives each target's inputs, time, rate and findings; FUZZ_LOGS names a
# directory to keep the logs in (by default they go with the run), and FUZZ_TARGETS
# the targets to run, in that order (by default every one built, by name).
set -uo pipefail
build=$1
mode=$2
shopt -s nullglob
targets=()
if [ -n "${FUZZ_TARGETS:-}" ]; then
  for name in $FUZZ_TARGETS; do
    t="$build/fuzz/$name"
    [ -x "$t" ] && [ -f "$t" ] && targets+=("$t") || echo "no fuzz target $name in $build"
  done
else
  for t in "$build"/fuzz/fuzz_*; do [ -x "$t" ] && [ -f "$t" ] && targets+=("$t"); done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets built"
  exit 0
fi
if [ "$mode" = short ]; then
  args=(-runs=20000 -max_total_time=10)
else
  args=(-max_total_time="$mode" -runs=10000000)
fi
jobs=${FUZZ_JOBS:-1}
if [ -n "${FUZZ_LOGS:-}" ]; then
  logs=$FUZZ_LOGS
  mkdir -p "$logs"
else
  logs=$(mktemp -d)
  trap 'rm -rf "$logs"' EXIT
fi
# Inputs that crash a target are kept here, beside the build, for the regression seed.
findings="$(cd "$build" && pwd)/fuzz-findings"
mkdir -p "$findings"

# One target over a scratch copy of its seeds; its log in $logs/<name>.log.
run_target() {
  local t=$1 name work status=0
  name=$(basename "$t")
  work=$(mktemp -d)
  local seeds="fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/ 2>/dev/null
  "$t" "${args[@]}" -artifact_prefix="$findings/$name-" -print_final_stats=1 "$work" >"$logs/$name.log" 2>&1 || status=$?
  rm -rf "$work"
  echo "$status" >"$logs/$name.status"
}

if [ "$mode" = short ]; then
  for t in "${targets[@]}"; do run_target "$t" & done
  wait
else
  for t in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    run_target "$t" &
  done
  wait
fi

failed=0
printf '%-20s %12s %8s %8s  %s\n' target inputs seconds rate findings
for t in "${targets[@]}"; do
  name=$(basename "$t")
  log="$logs/$name.log"
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$')
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$')
  status=$(cat "$logs/$name.status")
  secs=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | grep -o 'in [0-9]*' | grep -o '[0-9]*')
  # Every input libFuzzer kept for a fault (crash, leak, timeout, out of memory).
  found=$(grep -o 'Test unit written to [^ ]*' "$log" | sed 's/^Test unit written to //' | tr '\n' ' ')
  printf '%-20s %12s %8s %8s  %s\n' "$name" "${runs:-?}" "${secs:-?}" "${rate:-?}" "${found:-none}"
  if [ "$status" -ne 0 ]; then
    failed=1
  fi
done
for t in "${targets[@]}"; do
  name=$(basename "$t")
  if [ "$(cat "$logs/$name.status")" -ne 0 ]; then
    echo "== $name (exit $(cat "$logs/$name.status"))"
    tail -n 40 "$logs/$name.log"
  fi
done
[ $failed -eq 0 ] || { echo "a fuzz target found a fault"; exit 1; }
