#!/usr/bin/env bash
# Runs every libFuzzer target in a build over its seed corpus: "short" for the quick
# run of `make test` (all targets at once, each for at most 20000 inputs or 10 s),
# or a number of seconds each for `make fuzz` (one after another).
set -uo pipefail
build=$1
mode=$2
shopt -s nullglob
targets=()
for t in "$build"/fuzz/fuzz_*; do [ -x "$t" ] && [ -f "$t" ] && targets+=("$t"); done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets built"
  exit 0
fi
if [ "$mode" = short ]; then
  args=(-runs=20000 -max_total_time=10)
else
  args=(-max_total_time="$mode")
fi
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# One target over a scratch copy of its seeds; its log in $logs/<name>.log.
run_target() {
  local t=$1 name work status=0
  name=$(basename "$t")
  work=$(mktemp -d)
  local seeds="fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/ 2>/dev/null
  "$t" "${args[@]}" -artifact_prefix="$logs/$name-" -print_final_stats=1 "$work" >"$logs/$name.log" 2>&1 || status=$?
  rm -rf "$work"
  echo "$status" >"$logs/$name.status"
}

if [ "$mode" = short ]; then
  for t in "${targets[@]}"; do run_target "$t" & done
  wait
else
  for t in "${targets[@]}"; do run_target "$t"; done
fi

failed=0
for t in "${targets[@]}"; do
  name=$(basename "$t")
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$logs/$name.log" | grep -o '[0-9]*$')
  status=$(cat "$logs/$name.status")
  echo "$name: ${runs:-?} inputs, exit $status"
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$logs/$name.log"
    failed=1
  fi
done
[ $failed -eq 0 ] || { echo "a fuzz target found a fault"; exit 1; }
