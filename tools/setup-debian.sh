#!/usr/bin/env bash
# Installs the Debian packages that building and testing need (run as root).
# With "--run-only", only what building and running lapsift natively needs.
set -euo pipefail

native=(cmake g++ make libgtest-dev libgmock-dev googletest python3)
# fonts-wine: wine's own Tahoma, the face of the dialog font that lapdeck's
# window is laid out for (wider stand-ins clip its captions).
windows=(g++-mingw-w64-x86-64-posix wine fonts-wine xvfb xauth xdotool imagemagick)
# The fuzz targets (tests/fuzz) need clang with libFuzzer.
fuzz=(clang-16 libclang-rt-16-dev)
# The Unicode data that tools/gen_unicase.py reads: a test regenerates
# reporter/unicase_data.h from it.
unicode=(unicode-data)

want=("${native[@]}")
[ "${1:-}" = "--run-only" ] || want+=("${windows[@]}" "${fuzz[@]}" "${unicode[@]}")

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  echo "Installing ${missing[*]} and what they need"
  apt-get update -q
  # A compact progress: apt's totals, every 25th download and dpkg's progress
  # in steps of 10 %. Failures come on standard error, unfiltered.
  apt-get install -y -q --no-install-recommends -o Dpkg::Progress=1 "${missing[@]}" |
    awk '/^(Need to get|After this operation|Fetched) / { print; fflush() }
         /^Get:/ && ++got % 25 == 0 { print "  downloaded " got " packages"; fflush() }
         /^Progress: \[ *[0-9]+%\]/ {
           match($0, /[0-9]+/); p = substr($0, RSTART, RLENGTH) + 0
           if (p >= step) { print "  installing: " p "%"; fflush(); step = p - p % 10 + 10 }
         }'
fi
