#!/usr/bin/env bash
# Builds lapsift natively, with the sanitizers and for Windows, and runs every
# test suite (the Windows one under wine).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

for preset in debug asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

# The replay reader under libFuzzer, on a corpus of built replays.
bash tests/fuzz/run.sh 60

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

export WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all LANG=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
# Start wine's services before ctest: without them every test waits on them.
wineserver -p </dev/null >/dev/null 2>&1
wine wineboot -i </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
ctest --preset windows -j "$jobs"
