#!/usr/bin/env bash
# Builds the replay fuzz target with clang and runs it for a while on a seed
# corpus of built replays: tests/fuzz/run.sh [seconds, default 60].
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target rpy_fuzz mkseeds

work=build/fuzz/run
rm -rf "$work"
mkdir -p "$work/corpus" "$work/seeds"
build/fuzz/bin/mkseeds "$work/seeds"

# Warnings of the reader go to standard error too: keep the log, show its end
# when something is found.
if ! build/fuzz/bin/rpy_fuzz -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -artifact_prefix="$work/" "$work/corpus" "$work/seeds" >"$work/fuzz.log" 2>&1; then
  grep -v '^Warning: ' "$work/fuzz.log" | tail -60
  echo "fuzz: finding; see $work" >&2
  exit 1
fi
grep -E '^Done|^#[0-9]+ *DONE' "$work/fuzz.log" | tail -2
