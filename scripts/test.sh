#!/usr/bin/env bash
# Sets up, builds and runs every test; ends with CTest's summary.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
cd "$top/build"
ctest --output-on-failure -j "${ZQ_JOBS:-$(nproc)}" --timeout 600 "$@"
# A short run of every fuzzing harness (where clang is present).
if [ -z "${ZQ_NO_FUZZ:-}" ]; then
  "$top/scripts/fuzz.sh"
fi
