#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for its share of the time
# on a seed corpus from the builders: tests/fuzz/run.sh [seconds, default 60].
#   rpy_fuzz  the replay reader
#   ini_fuzz  the INI reader and its lookups
#   run_fuzz  a whole run in one process: replay, carset, timing, both reports
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
targets=(rpy_fuzz ini_fuzz run_fuzz)
share=$(( seconds / ${#targets[@]} ))
(( share > 0 )) || share=1

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]}" mkseeds

work=build/fuzz/run
rm -rf "$work"
mkdir -p "$work/seeds"
build/fuzz/bin/mkseeds "$work/seeds"

status=0
for target in "${targets[@]}"; do
  seeds="$work/seeds/${target%_fuzz}"
  out="$work/$target"
  mkdir -p "$out/corpus"
  # Warnings of the reader go to standard error too: keep the log, show its
  # end when something is found.
  if ! "build/fuzz/bin/$target" -max_total_time="$share" -max_len=65536 -timeout=10 \
      -artifact_prefix="$out/" "$out/corpus" "$seeds" >"$out/fuzz.log" 2>&1; then
    grep -v '^Warning: ' "$out/fuzz.log" | tail -60
    echo "fuzz: $target found something; see $out" >&2
    status=1
    continue
  fi
  echo "$target: $(grep -E '^Done|^#[0-9]+ *DONE' "$out/fuzz.log" | tail -1)"
done
exit $status
