#!/usr/bin/env bash
# Rewrites the golden reports in tests/golden/ from the built lapsift. Read the
# diff before committing: a golden file changes only on purpose, in a commit
# of its own.  Usage: tools/update-golden.sh [path to lapsift]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=${1:-$root/build/debug/bin/lapsift}
cd "$root/examples"
grep -v '^#' "$root/tests/golden/cases.txt" | while IFS='|' read -r name args; do
  name=$(echo "$name" | xargs)
  # shellcheck disable=SC2086
  "$exe" --force -o "$root/tests/golden/$name.out" $args 2>/dev/null
done
