#!/usr/bin/env bash
# How lapsift's time and memory grow with its input: for each kind of large
# input, runs the release lapsift on doubling sizes and prints the best time
# of a few runs, the peak memory, and the growth from the size before.
# Usage: bench/scale.sh [build dir] (default build/release)
#
# Targets: time and memory grow at most 2.2 times when the input doubles
# (linear, with room for the noise of a shared machine). Memory per lap, the
# lap word's four bytes in the replay, four in the car's lap list and four in
# the running order, stays at most 13 bytes (12 and some rounding) above
# start-up, and with --laps at most that plus the report's own bytes.
#
#   row 3  carset of N sections inheriting in a chain [sN : sN-1], one key each
#   row 4  carset of N sections
#   row 5  replay of N cars (three sessions of three laps)
#   row 6  replay of N laps (one car in three sessions), without and with --laps
#
# Then the memory that carsets take whatever their shape, as peak memory per
# byte of carset above start-up, against a bound of 32 (a carset past its
# memory limit is refused, exit 2, which counts as a run): one header of
# dots, one of nested names, one-byte keys, inheritance up to the limit; and
# --cst-auto among N matching carsets of 12 KiB, against 64 MiB for 2000.
#
# A run gets SCALE_TIMEOUT seconds (default 60) and SCALE_MEMORY_MIB of
# address space (default 3072); once a run fails, or takes more than
# SCALE_SLOW seconds (default 10), the larger sizes of its row are skipped,
# so that code that grows with the square of its input ends in minutes.
# SCALE_ROUNDS (default 5) runs per size, or one when it takes that long;
# the best time counts.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
for tool in lapsift mkbigreplay mkbigcarset; do
  if [ ! -x "$build/bin/$tool" ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release -j6 >/dev/null
    break
  fi
done
lapsift="$build/bin/lapsift"
timeout_s=${SCALE_TIMEOUT:-60}
memory_mib=${SCALE_MEMORY_MIB:-3072}
slow_s=${SCALE_SLOW:-10}
rounds=${SCALE_ROUNDS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run: sets run_ns (wall time), run_cpu_ms (user and system time, which
# other work on the machine changes less), run_kib (peak resident memory)
# and run_status (exit code; 124 for a timeout).
run_once() {
  local start end
  start=$(date +%s%N)
  set +e
  ( ulimit -v $((memory_mib * 1024))
    exec /usr/bin/time -f '%U %S %M' -o "$work/usage" timeout "$timeout_s" "$@" >/dev/null 2>"$work/stderr" )
  run_status=$?
  set -e
  end=$(date +%s%N)
  run_ns=$((end - start))
  read -r run_cpu_ms run_kib < <(awk '/^[0-9.]+ [0-9.]+ [0-9]+$/ {u = $1; s = $2; m = $3}
                                      END {printf "%d %d\n", (u + s) * 1000 + 0.5, m}' "$work/usage")
}

# The best times of $rounds runs and the highest peak: sets best_ns,
# best_cpu_ms, peak_kib, outcome (the last run's exit code) and failed (the
# exit code of a run that ended otherwise than in $accepted, else 0).
accepted=0
measure() {
  best_ns=; best_cpu_ms=; peak_kib=0; failed=0
  for _ in $(seq "$rounds"); do
    run_once "$@"
    outcome=$run_status
    if [[ " $accepted " != *" $run_status "* ]]; then failed=$run_status; return; fi
    if [ -z "$best_ns" ] || [ "$run_ns" -lt "$best_ns" ]; then best_ns=$run_ns; fi
    if [ -z "$best_cpu_ms" ] || [ "$run_cpu_ms" -lt "$best_cpu_ms" ]; then best_cpu_ms=$run_cpu_ms; fi
    if [ "$run_kib" -gt "$peak_kib" ]; then peak_kib=$run_kib; fi
    if [ "$run_ns" -gt $((slow_s * 1000000000)) ]; then return; fi
  done
}

run_once "$lapsift" --help
base_kib=$run_kib
"$build/bin/mkbigreplay" "$work/small.rpy" 40 3 0

# The input of a row at a size, and in cmd the command that reads it.
prepare() {
  local row=$1 n=$2 in
  case $row in
    3 | 4)
      in=$work/in.cst
      "$build/bin/mkbigcarset" "$in" "$([ "$row" = 3 ] && echo chain || echo flat)" "$n"
      cmd=("$lapsift" --cst "$in" "$work/small.rpy") ;;
    5)
      in=$work/in.rpy
      "$build/bin/mkbigreplay" "$in" "$n" 3 0
      cmd=("$lapsift" "$in") ;;
    6 | 6l)
      # One car, so that every lap is a row of the running order: the
      # costliest shape. Three sessions of n/3 crossings, n/3 - 1 laps each.
      in=$work/in.rpy
      "$build/bin/mkbigreplay" "$in" 1 $((n / 3 - 1)) 0
      cmd=("$lapsift" "$in")
      [ "$row" = 6l ] && cmd=("$lapsift" --laps "$in") ;;
  esac
  input_kib=$(( $(stat -c %s "$in") / 1024 ))
}

ratio() { awk "BEGIN{ if ($2 > 0) printf \"x%.2f\", $1 / $2; else printf \"-\" }"; }

# Prints a row's table and whether it met the targets. Growth is judged on
# CPU time, from runs of at least 0.1 s, and on memory above start-up, from
# 8 MiB on: below that start-up and noise weigh most. A single doubling can
# be off by a fair part on a busy machine, so the judged figure is the mean
# growth per doubling (geometric) from the first judged size to the last.
scale_row() {
  local row=$1 title=$2; shift 2
  local prev_cpu=0 prev_kib=0 lap_worst=0 n
  local first_cpu=0 last_cpu=0 cpu_steps=0 first_kib=0 last_kib=0 kib_steps=0
  local cpu_mean cpu_text kib_mean kib_text
  local laps=false
  case $row in 6*) laps=true ;; esac
  echo
  echo "row ${row%l}: $title"
  local head=('%10s %10s %8s %8s %7s %10s %7s' size "input KiB" "wall s" "CPU s" growth "peak KiB" growth)
  $laps && head=("${head[0]} %11s" laps "${head[@]:2}" "B/lap")
  # shellcheck disable=SC2059
  printf "${head[0]}\n" "${head[@]:1}"
  for n in "$@"; do
    rm -f "$work"/in.*
    prepare "$row" "$n"
    measure "${cmd[@]}"
    if [ "$failed" -ne 0 ]; then
      local why
      why="exit $failed: $(tail -1 "$work/stderr")"
      [ "$failed" -eq 124 ] && why="timeout after ${timeout_s}s"
      printf '%10s %10s   %s; larger sizes skipped\n' "$n" "$input_kib" "$why"
      break
    fi
    local kib=$((peak_kib - base_kib)) growth="-" mgrowth="-"
    if [ "$prev_cpu" -gt 0 ]; then
      growth=$(ratio "$best_cpu_ms" "$prev_cpu")
      mgrowth=$(ratio "$kib" "$prev_kib")
      if [ "$prev_cpu" -ge 100 ]; then
        [ "$cpu_steps" -eq 0 ] && first_cpu=$prev_cpu
        cpu_steps=$((cpu_steps + 1)); last_cpu=$best_cpu_ms
      fi
      if [ "$prev_kib" -ge 8192 ]; then
        [ "$kib_steps" -eq 0 ] && first_kib=$prev_kib
        kib_steps=$((kib_steps + 1)); last_kib=$kib
      fi
    fi
    local cells=("$n" "$input_kib" "$(awk "BEGIN{printf \"%.3f\", $best_ns / 1e9}")"
                 "$(awk "BEGIN{printf \"%.2f\", $best_cpu_ms / 1e3}")" "$growth" "$peak_kib" "$mgrowth")
    if $laps; then
      # With --laps the report is held in memory: its bytes are shown apart.
      local bytes=$((kib * 1024)) report=0
      [ "$row" = 6l ] && report=$("${cmd[@]}" | wc -c)
      local per
      per=$(awk "BEGIN{printf \"%.1f\", ($bytes - $report) / $n}")
      [ "$row" = 6l ] && per+=$(awk "BEGIN{printf \"+%.1f\", $report / $n}")
      local tenths=$(( ((bytes - report) * 10 + n / 2) / n ))
      [ "$tenths" -gt "$lap_worst" ] && lap_worst=$tenths
      cells+=("$per")
    fi
    # shellcheck disable=SC2059
    printf "${head[0]}" "${cells[@]}"
    [ "$outcome" -ne 0 ] && printf '  exit %s: %s' "$outcome" "$(tail -1 "$work/stderr" | sed 's/.*: //')"
    echo
    prev_cpu=$best_cpu_ms
    prev_kib=$kib
    if [ "$best_ns" -gt $((slow_s * 1000000000)) ]; then
      echo "           over ${slow_s}s: larger sizes skipped"
      break
    fi
  done
  # The mean growth per doubling, in hundredths, and as a text.
  mean() {
    awk "BEGIN{ if ($3 > 0) { g = ($2 / $1) ^ (1 / $3); printf \"%d x%.2f\\n\", 100 * g, g } else print \"0 -\" }"
  }
  read -r cpu_mean cpu_text < <(mean "$first_cpu" "$last_cpu" "$cpu_steps")
  read -r kib_mean kib_text < <(mean "$first_kib" "$last_kib" "$kib_steps")
  echo "  growth per doubling: CPU time $cpu_text, $(verdict "$cpu_mean" 220) the target x2.2;" \
       "memory $kib_text, $(verdict "$kib_mean" 220) the target x2.2"
  if $laps; then
    echo "  most bytes per lap besides the report: $((lap_worst / 10)).$((lap_worst % 10))," \
         "$(verdict "$lap_worst" 130) the bound of 13"
  fi
}

# memory_row <title> <shape> <sizes in bytes...>: peak memory per byte of a
# carset of that shape, named with --cst, against the bound of 32.
memory_row() {
  local title=$1 shape=$2 n kib per worst=0; shift 2
  echo
  echo "$title"
  printf '%10s %10s %10s %6s  %s\n' "input KiB" "peak KiB" "above KiB" "B/B" "outcome"
  for n in "$@"; do
    rm -f "$work"/in.*
    "$build/bin/mkbigcarset" "$work/in.cst" "$shape" "$n"
    local bytes
    bytes=$(stat -c %s "$work/in.cst")
    accepted="0 2" rounds=1 measure "$lapsift" --cst "$work/in.cst" "$work/small.rpy"
    if [ "$failed" -ne 0 ]; then
      printf '%10s   exit %s: %s\n' $((bytes / 1024)) "$failed" "$(tail -1 "$work/stderr")"
      worst=9999
      continue
    fi
    kib=$((peak_kib - base_kib))
    per=$(( (kib * 1024 * 10 + bytes / 2) / bytes ))
    [ "$per" -gt "$worst" ] && worst=$per
    printf '%10s %10s %10s %6s  %s\n' $((bytes / 1024)) "$peak_kib" "$kib" "$((per / 10)).$((per % 10))" \
      "$([ "$outcome" -eq 0 ] && echo loaded || echo "refused: $(tail -1 "$work/stderr" | sed 's/.*: //')")"
  done
  echo "  most bytes per byte of carset: $((worst / 10)).$((worst % 10)), $(verdict "$worst" 320) the bound of 32"
}

# auto_row <counts...>: --cst-auto among N matching carsets of 12 KiB, of
# which only the first may be chosen; peak memory above start-up.
auto_row() {
  local n kib
  echo
  echo "--cst-auto among N matching carsets of 12 KiB each (bound: 64 MiB above start-up for 2000)"
  printf '%10s %10s %10s %8s\n' N "peak KiB" "above KiB" "wall s"
  "$build/bin/mkbigcarset" "$work/one.cst" flat 560
  for n in "$@"; do
    rm -rf "$work/auto"
    mkdir -p "$work/auto/cst"
    for i in $(seq -w 1 "$n"); do cp "$work/one.cst" "$work/auto/cst/c$i.cst"; done
    rounds=1 measure env -C "$work/auto" "$(realpath "$lapsift")" --cst-auto "$work/small.rpy"
    if [ "$failed" -ne 0 ]; then
      printf '%10s   exit %s: %s\n' "$n" "$failed" "$(tail -1 "$work/stderr")"
      continue
    fi
    kib=$((peak_kib - base_kib))
    printf '%10s %10s %10s %8s  %s\n' "$n" "$peak_kib" "$kib" "$(awk "BEGIN{printf \"%.3f\", $best_ns / 1e9}")" \
      "$([ "$n" -eq 2000 ] && echo "$(verdict "$kib" 65536) the bound")"
  done
  rm -rf "$work/auto"
}

verdict() { if [ "$1" -gt "$2" ]; then echo "OVER"; else echo "within"; fi; }

echo "lapsift scale, $lapsift: best of $rounds runs, each within ${timeout_s}s and ${memory_mib} MiB" \
     "of address space; peak memory as resident KiB (start-up alone ${base_kib} KiB; growth counts" \
     "what is above it)"
# A chain copies its keys into every section after it, so a long one is
# refused at the limit of inherited keys (exit 2): that refusal is what
# keeps this row linear, and is timed like any run.
accepted="0 2"
scale_row 3 "carset, N sections in a chain [sN : sN-1]" 125 250 500 1000 2000 4000 8000 16000 32000 64000 128000 256000
accepted=0
scale_row 4 "carset, N sections" 6250 12500 25000 50000 100000 200000 400000 800000
scale_row 5 "replay, N cars" 10000 20000 40000 80000 160000 320000
scale_row 6 "replay, N laps; B/lap: bytes per lap above start-up" \
  1000000 2000000 4000000 8000000 16000000
scale_row 6l "replay, N laps, --laps; B/lap: bytes per lap above start-up besides the report + the report's" \
  1000000 2000000 4000000 8000000 16000000
memory_row "carset memory: one header of dots [.....], a section per byte" dots \
  1000000 2000000 4000000 8000000 16000000
memory_row "carset memory: one header of nested names [a.a.a...]" nested 1000000 4000000 16000000
memory_row "carset memory: sections of one-byte keys" keys 1000000 4000000 16000000
memory_row "carset memory: a key copied by inheritance up to the limit" inherit 1000000 4000000 10000000
auto_row 500 1000 2000 4000
