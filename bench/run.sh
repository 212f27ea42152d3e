#!/usr/bin/env bash
# Times lapsift on large built replays against reading the replay once, and
# shows its peak memory. Usage: bench/run.sh [build dir] (default build/release)
#
# The machines we share vary by half from one second to the next, so the
# commands take turns, round after round, and each keeps its best round.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
for tool in lapsift mkbigreplay; do
  if [ ! -x "$build/bin/$tool" ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release -j --target lapsift mkbigreplay >/dev/null
    break
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bin/mkbigreplay" "$work/big.rpy" 40 300 64
"$build/bin/mkbigreplay" "$work/double.rpy" 40 600 64
"$build/bin/mkbigreplay" "$work/bigtape.rpy" 40 300 256

lapsift="$build/bin/lapsift"
# The report file against the same report on standard output into a file,
# and against copying the finished report: the cost of writing it at all.
"$lapsift" --laps --format=semikv "$work/big.rpy" -o "$work/report.txt" 2>/dev/null
names=(cat startup txt txt_double txt_tape256 semikv semikv_double semikv_tape256 file_o file_console file_cp)
run() {
  case $1 in
    file_o) rm -f "$work/o.txt"; "$lapsift" --laps --format=semikv "$work/big.rpy" -o "$work/o.txt" ;;
    file_console) rm -f "$work/console.txt"; "$lapsift" --laps --format=semikv "$work/big.rpy" >"$work/console.txt" ;;
    file_cp) rm -f "$work/copy.txt"; cp "$work/report.txt" "$work/copy.txt" ;;
    cat) cat "$work/big.rpy" ;;
    startup) "$lapsift" --help ;;
    txt) "$lapsift" --laps "$work/big.rpy" ;;
    txt_double) "$lapsift" --laps "$work/double.rpy" ;;
    txt_tape256) "$lapsift" --laps "$work/bigtape.rpy" ;;
    semikv) "$lapsift" --laps --format=semikv "$work/big.rpy" ;;
    semikv_double) "$lapsift" --laps --format=semikv "$work/double.rpy" ;;
    semikv_tape256) "$lapsift" --laps --format=semikv "$work/bigtape.rpy" ;;
  esac
}

# Seconds per run: the best of 20 rounds of five runs.
declare -A best
for _ in $(seq 20); do
  for name in "${names[@]}"; do
    start=$(date +%s%N)
    for _ in 1 2 3 4 5; do run "$name" >/dev/null 2>&1; done
    end=$(date +%s%N)
    t=$(( (end - start) / 5 ))
    if [ -z "${best[$name]:-}" ] || [ "$t" -lt "${best[$name]}" ]; then best[$name]=$t; fi
  done
done
secs() { awk "BEGIN{printf \"%.4f\", ${best[$1]} / 1e9}"; }
ratio() { awk "BEGIN{printf \"%.3f\", ${best[$1]} / ${best[$2]}}"; }
peak() { /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1; tail -1 "$work/peak"; }

base_kb=$(peak "$lapsift" --help)
# The lap tables in memory: every crossing of 40 cars in three sessions of
# 300 laps, once as a lap (4 bytes) and once as a cell of the running order
# (4 bytes).
tables_kb=$(( 40 * 301 * 3 * 8 / 1024 ))
echo "cat replay: $(secs cat)s; lapsift start-up alone: $(secs startup)s, ${base_kb}KiB"
for fmt in txt semikv; do
  kb=$(peak "$lapsift" --laps --format=$fmt "$work/big.rpy")
  size_kb=$(( $("$lapsift" --laps --format=$fmt "$work/big.rpy" | wc -c) / 1024 ))
  echo "format=$fmt lapsift=$(secs $fmt)s ratio_to_cat=$(ratio $fmt cat)" \
       "double_laps=$(secs ${fmt}_double)s (x$(ratio ${fmt}_double $fmt))" \
       "tape256MiB=$(secs ${fmt}_tape256)s report=${size_kb}KiB" \
       "peak=${kb}KiB, above start-up $((kb - base_kb))KiB, 4*report+tables $((4 * size_kb + tables_kb))KiB"
done
echo "report file (semikv --laps, $(( $(wc -c <"$work/report.txt") / 1024 ))KiB): -o=$(secs file_o)s" \
     "console=$(secs file_console)s cp=$(secs file_cp)s;" \
     "-o/console=$(ratio file_o file_console) (target 1.1)" \
     "-o/cp=$(ratio file_o file_cp) console/cp=$(ratio file_console file_cp) (target 2)"
