#!/usr/bin/env bash
# Runs every libFuzzer target in a build over its seed corpus: "short" for the quick
# run of `make test`, or a number of seconds each for `make fuzz`.
set -euo pipefail
build=$1
mode=$2
shopt -s nullglob
targets=("$build"/fuzz/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets built"
  exit 0
fi
for t in "${targets[@]}"; do
  [ -x "$t" ] || continue
  name=$(basename "$t")
  seeds="fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/ 2>/dev/null || true
  if [ "$mode" = short ]; then
    args=(-runs=20000)
  else
    args=(-max_total_time="$mode")
  fi
  echo "== $name"
  log=$(mktemp)
  status=0
  "$t" "${args[@]}" -print_final_stats=1 "$work" >"$log" 2>&1 || status=$?
  grep -E 'stat::number_of_executed_units|ERROR|SUMMARY' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log"
    rm -rf "$work" "$log"
    echo "$name found a fault"
    exit 1
  fi
  rm -rf "$work" "$log"
done
