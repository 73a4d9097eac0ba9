#!/usr/bin/env bash
# Reads an X12 837 with the independent npm parser (tools/test-tools/
# x12check.js): prints what it found and ends 0 when every check holds.
# Without node or the parser it says why and ends 77 (skipped), or 1 when
# ZQ_REQUIRE_PEERS is set (the CI run, after the setup installed them).
#   scripts/x12check.sh FILE
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
file="${1:?usage: scripts/x12check.sh FILE}"
missing=""
if ! command -v node >/dev/null 2>&1; then
  missing="node is not on PATH"
elif [ ! -d "$top/tools/test-tools/node_modules/x12-parser" ]; then
  missing="tools/test-tools/node_modules/x12-parser is missing"
fi
if [ -n "$missing" ]; then
  echo "x12check: $missing; the independent X12 check did not run (scripts/setup.sh installs it)"
  if [ -n "${ZQ_REQUIRE_PEERS:-}" ] && [ "${ZQ_REQUIRE_PEERS}" != "0" ]; then exit 1; fi
  exit 77
fi
if [ ! -s "$file" ]; then
  echo "x12check: $file is missing or empty"
  exit 1
fi
exec node "$top/tools/test-tools/x12check.js" "$file"
