#!/usr/bin/env bash
# Times lapsift on large built replays against reading the replay once, and
# shows its peak memory. Usage: bench/run.sh [build dir] (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
[ -x "$build/bin/lapsift" ] || { cmake --preset release >/dev/null; cmake --build --preset release -j >/dev/null; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bin/mkbigreplay" "$work/big.rpy" 40 300 64
"$build/bin/mkbigreplay" "$work/double.rpy" 40 600 64

# Best of five wall-clock seconds of a command, each a run of ten.
best() {
  local best=""
  for _ in 1 2 3 4 5; do
    local start end t
    start=$(date +%s%N)
    for _ in 1 2 3 4 5 6 7 8 9 10; do "$@" >/dev/null 2>&1; done
    end=$(date +%s%N)
    t=$(awk "BEGIN{printf \"%.4f\", ($end - $start) / 1e10}")
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
  done
  echo "$best"
}
peak() { /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1; tail -1 "$work/peak"; }

cat_s=$(best cat "$work/big.rpy")
for fmt in txt semikv; do
  lap_s=$(best "$build/bin/lapsift" --laps --format=$fmt "$work/big.rpy")
  dbl_s=$(best "$build/bin/lapsift" --laps --format=$fmt "$work/double.rpy")
  kb=$(peak "$build/bin/lapsift" --laps --format=$fmt "$work/big.rpy")
  size=$("$build/bin/lapsift" --laps --format=$fmt "$work/big.rpy" | wc -c)
  echo "format=$fmt lapsift=${lap_s}s cat=${cat_s}s ratio=$(awk "BEGIN{printf \"%.3f\", ($lap_s+0.0001)/($cat_s+0.0001)}")" \
       "double_laps=${dbl_s}s peak=${kb}KiB report=$((size / 1024))KiB"
done
