#!/usr/bin/env bash
# Checks an 837 file against the 5010 implementation guides with
# tools/test-tools/x12guide5010.js, an 835 against the 5010 remittance guide
# with tools/test-tools/x12guide835.js (both read by the npm x12-parser the
# setup script installs). Without node or the parser: skipped (exit 77) on a
# developer's machine, a failure under CI.
#   scripts/x12guide-check.sh FILE
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
file="${1:?usage: scripts/x12guide-check.sh FILE}"
if ! command -v node >/dev/null || [ ! -d "$top/tools/test-tools/node_modules/x12-parser" ]; then
  echo "x12guide-check: node or tools/test-tools/node_modules/x12-parser is missing (scripts/setup.sh installs them)"
  [ -n "${CI:-}" ] && exit 1
  exit 77
fi
if [ ! -s "$file" ]; then
  echo "x12guide-check: $file is missing or empty"
  exit 1
fi
# The element separator is the interchange header's fourth byte.
sep=$(head -c 4 "$file" | tail -c 1)
if grep -qF "ST${sep}835" "$file"; then
  exec node "$top/tools/test-tools/x12guide835.js" "$file"
fi
exec node "$top/tools/test-tools/x12guide5010.js" "$file"
