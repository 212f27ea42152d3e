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
# Last, the README's bound on a run's peak memory, on the shapes that come
# nearest each of its terms, as peak / bound; the script fails when one is
# above 1. The bound, in the README's words (MB and KB are 10^6 and 10^3
# bytes): a run's peak memory is at most the sum of
#   2 MB;
#   300 bytes for each argument of the command line, 64 times the size of
#     the command line and 48 times that of the environment;
#   48 times the length of the working folder's path;
#   the replay file's size;
#   1 KB for each car, and 1 KB more for each car in each session; 10 bytes
#     for each lap; 200 bytes for each session of the replay;
#   for the carset named with --cst, 1 MiB and 85 times its size; with
#     --cst-auto, that as well for each of the three largest carsets it
#     reads, and 1 KB and twice the length of its full path for each file
#     in the folders it searches;
#   5 times the report's size (9 times on a terminal or with --convert=yes).
# bound_bytes takes, in this order: the arguments and their bytes, the
# environment's bytes, the working folder's length, the replay's bytes,
# cars, cars in sessions, laps and sessions, the carsets counted and their
# bytes, the files searched and the bytes of their paths, the report's
# bytes, and 1 for a converted report.
bound_bytes() {
  awk -v v="$*" 'BEGIN {
    split(v, a, " ")
    b = 2e6 + 300 * a[1] + 64 * a[2] + 48 * a[3] + 48 * a[4] + a[5]
    b += 1000 * (a[6] + a[7]) + 10 * a[8] + 200 * a[9]
    b += 1048576 * a[10] + 85 * a[11] + 1000 * a[12] + 2 * a[13]
    b += (a[15] ? 9 : 5) * a[14]
    printf "%.0f\n", b
  }'
}
#
# SCALE_ONLY=bound runs that check alone.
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
for tool in lapsift mkbigreplay mkbigcarset mkoddreplay rpycounts; do
  if [ ! -x "$build/bin/$tool" ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release -j6 >/dev/null
    break
  fi
done
# Absolute: some runs go from folders of their own.
build=$(cd "$build" && pwd)
lapsift="$build/bin/lapsift"
timeout_s=${SCALE_TIMEOUT:-60}
memory_mib=${SCALE_MEMORY_MIB:-3072}
slow_s=${SCALE_SLOW:-10}
rounds=${SCALE_ROUNDS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run: sets run_ns (wall time), run_cpu_ms (user and system time, which
# other work on the machine changes less), run_kib (peak resident memory)
# and run_status (exit code; 124 for a timeout). Standard output goes to
# run_out when it is set.
run_once() {
  local start end
  start=$(date +%s%N)
  set +e
  ( ulimit -v $((memory_mib * 1024))
    exec /usr/bin/time -f '%U %S %M' -o "$work/usage" timeout "$timeout_s" "$@" >"${run_out:-/dev/null}" 2>"$work/stderr" )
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

# What bound_row counts of lapsift's arguments, in bytes whatever the
# locale: sets argn, argb, replay, out, auto, convert and, for --cst, the
# carset's count and bytes.
count_arguments() {
  local LC_ALL=C prev="" a
  argn=1 argb=$((${#lapsift_abs} + 1))
  for a in "$@"; do
    argn=$((argn + 1)); argb=$((argb + ${#a} + 1))
    case $prev in
      --cst) carsets=1; carset_bytes=$(stat -c %s "$a") ;;
      -o) out=$a ;;
    esac
    case $a in
      --cst-auto) auto=1 ;;
      --convert=yes) convert=1 ;;
      *.rpy) replay=$a ;;
    esac
    prev=$a
  done
}

# What --cst-auto's bound counts, run in lapsift's working folder of
# $1 bytes: prints the files of the search's folders, the bytes of the
# carsets' full paths, and the count and bytes of the three largest carsets.
search_counts() {
  local folder_bytes=$1 folder base prefix=${WINEPREFIX:-$HOME/.wine}
  for folder in cst . /GPL/Mods/GEM+ "$prefix/drive_c/Sierra/gpl/Mods/GEM+" \
                "$prefix/drive_c/Program Files (x86)/GPL/Mods/GEM+"; do
    [ -d "$folder" ] || continue
    # lapsift's path of a file below the working folder: the folder, "/"
    # and find's path.
    base=$((folder_bytes + 1))
    case $folder in /*) base=0 ;; esac
    find "$folder" -mindepth 1 -maxdepth 1 -printf 'entry\n'
    # Each carset's size and its path's bytes (no name here holds a line end).
    find "$folder" -mindepth 1 -maxdepth 1 -name '*.cst' -printf "cst %s $base %p\\n"
  done | LC_ALL=C awk '
    $1 == "entry" { files++; next }
    {
      paths += $3 + length($0) - length($1 " " $2 " " $3 " ")
      n++; s = $2 + 0
      # The three largest so far, largest first.
      if (s > top[1]) { top[3] = top[2]; top[2] = top[1]; top[1] = s }
      else if (s > top[2]) { top[3] = top[2]; top[2] = s }
      else if (s > top[3]) top[3] = s
    }
    END { printf "%d %d %d %d\n", files, paths, n < 3 ? n : 3, top[1] + top[2] + top[3] }'
}

# bound_row <title> <folder> <lapsift arguments...>: runs lapsift in the
# folder (paths absolute, or the folder "." for one that no path can name),
# reads from its arguments what the bound counts, and prints the report's
# size, the peak, the bound and their ratio.
bound_over=0
bound_row() {
  local title=$1 dir=$2; shift 2
  local replay="" out="" auto=0 convert=0 carsets=0 carset_bytes=0 files=0 path_bytes=0 argn argb
  count_arguments "$@"
  local folder_bytes
  folder_bytes=$(( $( (cd "$dir" && pwd -P) | wc -c) - 1 ))
  if [ "$auto" = 1 ]; then
    local n3 b3
    read -r files path_bytes n3 b3 < <(cd "$dir" && search_counts "$folder_bytes")
    carsets=$((carsets + n3)); carset_bytes=$((carset_bytes + b3))
  fi
  local env_bytes counts
  env_bytes=$(env | wc -c)
  counts=$("$build/bin/rpycounts" "$replay" 2>/dev/null)
  run_out=$work/out run_once env -C "$dir" "$lapsift_abs" "$@"
  local peak=$run_kib status=$run_status report bound
  # An output file that cannot be written counts as an empty report.
  report=$(stat -c %s "${out:-$work/out}" 2>/dev/null || echo 0)
  bound=$(bound_bytes "$argn" "$argb" "$env_bytes" "$folder_bytes" "$(stat -c %s "$replay")" "$counts" \
                      "$carsets" "$carset_bytes" "$files" "$path_bytes" "$report" "$convert")
  local ratio
  ratio=$(awk "BEGIN{printf \"%.2f\", $peak * 1024 / $bound}")
  printf '%-58s %12s %10s %10s %6s' "$title" "$report" "$peak" $((bound / 1024)) "$ratio"
  [ "$status" -ne 0 ] && printf '  exit %s: %.60s' "$status" "$(tail -1 "$work/stderr")"
  if awk "BEGIN{exit !($peak * 1024 > $bound)}"; then
    printf '  OVER'
    bound_over=1
  fi
  echo
  rm -f "$work/out"
}

# The name length for which a report of the shared names of the 400-car
# replay is just above (or, with "below", just below) target bytes: the
# report grows by the same for every letter.
shared_length() {
  local shape=$1 target=$2 side=$3; shift 3
  local r1 r2 n
  "$build/bin/mkbigcarset" "$work/s.cst" "$shape" 100
  r1=$("$lapsift" --cst "$work/s.cst" "$@" 2>/dev/null | wc -c)
  "$build/bin/mkbigcarset" "$work/s.cst" "$shape" 200
  r2=$("$lapsift" --cst "$work/s.cst" "$@" 2>/dev/null | wc -c)
  n=$(awk -v r1="$r1" -v r2="$r2" -v t="$target" -v side="$side" 'BEGIN {
    x = 100 + (t - r1) / ((r2 - r1) / 100)
    print side == "above" ? int(x) + 1 : x == int(x) ? x - 1 : int(x) }')
  echo "$n"
}

bound_rows() {
  echo
  echo "the README's memory bound: peak / bound, each a run of the release lapsift (at most 1: held)"
  printf '%-58s %12s %10s %10s %6s\n' shape "report B" "peak KiB" "bound KiB" ratio
  local sample=$PWD/examples/sample.rpy w=$work n
  "$build/bin/mkbigreplay" "$w/c20000.rpy" 20000 0 0
  bound_row "20,000 cars, no laps" "$w" "$w/c20000.rpy"
  "$build/bin/mkbigreplay" "$w/c20928.rpy" 20928 0 0
  bound_row "20,928 cars, no laps (report just over 4 MiB)" "$w" "$w/c20928.rpy"
  rm -f "$w/c20000.rpy" "$w/c20928.rpy"
  "$build/bin/mkbigreplay" "$w/c10000.rpy" 10000 3 0
  bound_row "10,000 cars, 3 laps" "$w" "$w/c10000.rpy"
  rm -f "$w/c10000.rpy"
  "$build/bin/mkoddreplay" "$w/odd.rpy" drivers 20000
  bound_row "20,000 cars of the longest texts, no sessions" "$w" "$w/odd.rpy"
  "$build/bin/mkoddreplay" "$w/odd.rpy" races 20000
  bound_row "20,000 such cars in 8 races, semikv" "$w" --format=semikv "$w/odd.rpy"
  "$build/bin/mkoddreplay" "$w/odd.rpy" orphans 60000
  bound_row "60,000 cars without a driver record in 3 sessions, semikv" "$w" --format=semikv "$w/odd.rpy"
  "$build/bin/mkoddreplay" "$w/odd.rpy" sessions 100000
  bound_row "100,000 empty sessions more" "$w" "$w/odd.rpy"
  rm -f "$w/odd.rpy"
  "$build/bin/mkbigreplay" "$w/laps.rpy" 40 20000 0
  bound_row "40 cars, 20,000 laps" "$w" "$w/laps.rpy"
  bound_row "40 cars, 20,000 laps, --laps, semikv" "$w" --laps --format=semikv "$w/laps.rpy"
  "$build/bin/mkbigreplay" "$w/laps.rpy" 1 2000000 0
  bound_row "1 car, 3 sessions of 2,000,000 laps" "$w" "$w/laps.rpy"
  rm -f "$w/laps.rpy"

  "$build/bin/mkbigcarset" "$w/c.cst" dots 3800
  bound_row "carset of one header of 3,800 dots" "$w" --cst "$w/c.cst" "$sample"
  mkdir -p "$w/auto/cst"
  for n in a b c; do
    { printf '[Carset]\r\nCarDir=gp1967\r\n'
      [ "$n" = a ] && printf 'Engines=V8\r\n'
      cat "$w/c.cst"; printf '; %0400d\r\n' 0; } >"$w/auto/cst/$n.cst"
  done
  bound_row "--cst-auto, three such carsets, the first with Engines" "$w/auto" --cst-auto "$sample"
  rm -rf "$w/auto"
  for n in line year cardir; do
    "$build/bin/mkbigcarset" "$w/c.cst" "$n" 3000000
    bound_row "3 MB carset of dots and one value of \"€\": $n" "$w" --cst "$w/c.cst" "$sample"
  done
  "$build/bin/mkbigcarset" "$w/c.cst" name 3000000
  bound_row "the same as a Name with \";\" that [Carset] inherits, semikv" "$w" --format=semikv --cst "$w/c.cst" "$sample"
  "$build/bin/mkbigcarset" "$w/c.cst" parent 3000000
  bound_row "the same as a missing parent, which the error quotes" "$w" --cst "$w/c.cst" "$sample"
  "$build/bin/mkbigcarset" "$w/c.cst" cardir 3000000
  mkdir -p "$w/auto/cst"
  mv "$w/c.cst" "$w/auto/cst/c.cst"
  bound_row "the same with CarDir compared by --cst-auto" "$w/auto" --cst-auto "$sample"
  rm -rf "$w/auto"
  "$build/bin/mkbigcarset" "$w/c.cst" named 7000000
  bound_row "a [Carset] Name of 7,000,000 letters" "$w" --cst "$w/c.cst" "$sample"
  "$build/bin/mkbigcarset" "$w/c.cst" shared 2600000
  bound_row "7.8 MB carset: seven makes share three 2.6 MB names" "$w" --cst "$w/c.cst" "$sample"
  rm -f "$w/c.cst"

  # 400 cars of seven makes that share three names, reports just above a
  # power of two: the report's buffer is copied at the very end.
  "$build/bin/mkbigreplay" "$w/c400.rpy" 400 0 0
  n=$(shared_length shared $((1 << 23)) above "$w/c400.rpy")
  "$build/bin/mkbigcarset" "$w/c.cst" shared "$n"
  bound_row "400 cars sharing names of $n letters" "$w" --cst "$w/c.cst" "$w/c400.rpy"
  bound_row "the same, --convert=yes" "$w" --convert=yes --cst "$w/c.cst" "$w/c400.rpy"
  n=$(shared_length shared $((1 << 23)) below "$w/c400.rpy")
  "$build/bin/mkbigcarset" "$w/c.cst" shared "$n"
  bound_row "400 cars, names of $n, to a file: full buffer widened" "$w" -o "$w/r.txt" --cst "$w/c.cst" "$w/c400.rpy"
  rm -f "$w/r.txt"
  n=$(shared_length accents $((1 << 23)) above "$w/c400.rpy")
  "$build/bin/mkbigcarset" "$w/c.cst" accents "$n"
  bound_row "400 cars sharing names of $n \"é\", --convert=yes" "$w" --convert=yes --cst "$w/c.cst" "$w/c400.rpy"
  n=$(shared_length semicolons $((1 << 23)) above --format=semikv "$w/c400.rpy")
  "$build/bin/mkbigcarset" "$w/c.cst" semicolons "$n"
  bound_row "400 cars sharing names of $n \";\", semikv" "$w" --format=semikv --cst "$w/c.cst" "$w/c400.rpy"
  rm -f "$w/c.cst" "$w/c400.rpy"

  # What the command line and the search's folders hold.
  local many=()
  for n in $(seq 80000); do many+=(--format=txt); done
  bound_row "80,000 arguments" "$w" "${many[@]}" "$sample"
  mkdir -p "$w/auto/cst"
  local long
  long=$(printf 'x%.0s' $(seq 200))
  for n in $(seq 20000); do : >"$w/auto/cst/$long$n.cst"; done
  bound_row "--cst-auto among 20,000 empty carsets of long names" "$w/auto" --cst-auto "$sample"
  rm -rf "$w/auto"
  # The search keeps each file's full path twice: from a working folder
  # as long as a path may be, the paths are most of the run.
  local deep=$w/auto part
  part=$(printf 'd%.0s' $(seq 250))
  while [ $((${#deep} + 251)) -le 3800 ]; do deep+=/$part; done
  [ ${#deep} -lt 3799 ] && deep+=/$(printf 'e%.0s' $(seq $((3799 - ${#deep}))))
  mkdir -p "$deep/cst"
  for n in $(seq 20000); do : >"$deep/cst/$n.cst"; done
  bound_row "--cst-auto: 20,000 empty carsets in cst/, folder of ${#deep} B" "$deep" --cst-auto "$sample"
  rm -r "$deep/cst"
  for n in $(seq 20000); do : >"$deep/$n.cst"; done
  bound_row "the same 20,000 in the working folder itself" "$deep" --cst-auto "$sample"
  rm -rf "$w/auto"
  # A working folder longer than any path, reached a step at a time: its
  # name is copied for every file searched, shown for the output file and
  # the carset chosen, and converted. The environment leaves it out here
  # (PWD), so that only its own term counts it.
  local here=$PWD
  mkdir "$w/deep" && cd "$w/deep"
  for n in $(seq 400); do mkdir "$part" && cd "$part"; done
  mkdir cst
  for n in $(seq 200); do : >"cst/$n.cst"; done
  "$build/bin/mkbigcarset" cst/s.cst shared 100
  export -n PWD OLDPWD
  bound_row "working folder of $(( $(pwd -P | wc -c) - 1 )) B: --cst-auto, -o, --convert=yes" \
    . --cst-auto --convert=yes -o r.txt "$sample"
  export PWD OLDPWD
  cd "$here"
  rm -rf "$w/deep"
  # A name near the longest argument (128 KiB) is copied where it is
  # opened and in the message that it cannot be; converted for the console,
  # each byte that is no UTF-8 takes three.
  long=$(head -c 130000 /dev/zero | tr '\0' 'o')
  bound_row "an output name of 130,000 letters, which cannot be opened" "$w" -o "$w/$long" "$sample"
  local odd
  odd=$(head -c 130000 /dev/zero | tr '\0' '\377')
  bound_row "the same of bytes that are no UTF-8, --convert=yes" "$w" --convert=yes -o "$w/$odd" "$sample"
  local home=$HOME prefix=${WINEPREFIX-}
  export HOME=/$long
  unset WINEPREFIX
  mkdir -p "$w/auto"
  bound_row "HOME of 130,000 letters, --cst-auto" "$w/auto" --cst-auto "$sample"
  rm -rf "$w/auto"
  export HOME=$home
  [ -n "$prefix" ] && export WINEPREFIX=$prefix
  # A named carset without a section is no carset: the search runs, and
  # the named one's keys stay beside the trees it reads.
  mkdir -p "$w/auto/cst"
  seq 100000 | awk '{printf "k%d=\r\n", $1}' >"$w/auto/keys.cst"
  "$build/bin/mkbigcarset" "$w/auto/cst/s.cst" shared 100
  bound_row "a named carset of keys without a section, --cst-auto" "$w/auto" --cst "$w/auto/keys.cst" --cst-auto "$sample"
  rm -rf "$w/auto"
  if [ "$bound_over" -ne 0 ]; then
    echo "  a run took more than the bound"
  else
    echo "  every run within the bound"
  fi
}

lapsift_abs=$(realpath "$lapsift")
if [ "${SCALE_ONLY:-}" = bound ]; then
  bound_rows
  exit "$bound_over"
fi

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
bound_rows
exit "$bound_over"
