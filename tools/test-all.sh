#!/usr/bin/env bash
# Builds lapsift natively (debug, and release as the README installs it: LTO,
# static), with the sanitizers and for Windows, and runs every test suite (the
# Windows one under wine).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

for preset in debug release asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

# The fuzz targets (replay reader, INI reader, a whole run), 60 s in all.
bash tests/fuzz/run.sh 60

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

export WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all LANG=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
# The window tests need a display: run the Windows suite on a virtual one.
# wine's services start first, inside it; without them every test waits on them.
# Debian's wine does not look where fonts-wine puts its fonts: link them into
# the prefix, or the dialog font falls back to a wider face.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot -i </dev/null >/dev/null 2>&1
  ln -sf /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null
  ctest --preset windows -j "$1"; rc=$?
  wineserver -k >/dev/null 2>&1
  exit $rc' ctest "$jobs"

# lapdeck for real: pick the sample, run lapsift, see its report window.
bash tools/lapdeck-smoke.sh build/windows/bin examples/sample.rpy
