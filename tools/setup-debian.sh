#!/usr/bin/env bash
# Installs the Debian packages that building and testing need (run as root).
# With "--run-only", only what building and running lapsift natively needs.
set -euo pipefail

native=(cmake g++ make libgtest-dev libgmock-dev googletest python3)
# fonts-wine: wine's own Tahoma, the face of the dialog font that lapdeck's
# window is laid out for (wider stand-ins clip its captions).
windows=(g++-mingw-w64-x86-64-posix wine fonts-wine xvfb xauth xdotool imagemagick)
# The replay fuzz target (tests/fuzz) needs clang with libFuzzer.
fuzz=(clang-16 libclang-rt-16-dev)

want=("${native[@]}")
[ "${1:-}" = "--run-only" ] || want+=("${windows[@]}" "${fuzz[@]}")

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
