#!/usr/bin/env bash
# Sets up, builds and runs every test; ends with CTest's summary.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
cd "$top/build"
# The setup has just installed every independent peer: a test whose peer is
# missing fails here instead of being skipped.
export ZQ_REQUIRE_PEERS=1
ctest --output-on-failure -j "${ZQ_JOBS:-$(nproc)}" --timeout 600 "$@"
