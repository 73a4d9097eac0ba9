#!/usr/bin/env bash
# Checks that every independent peer scripts/setup.sh installs for the tests
# is there: the npm X12 parser (node and tools/test-tools/node_modules),
# python3-dbf, qpdf and pdftotext, and unixODBC's SQLite driver with sqlite3.
# Tests whose peer is missing skip with the reason; this check makes the
# run fail instead when ZQ_REQUIRE_PEERS is set (scripts/test.sh, the CI
# run), and otherwise ends 77 (skipped) naming what is missing.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
missing=()
command -v node >/dev/null 2>&1 || missing+=("node")
[ -d "$top/tools/test-tools/node_modules/x12-parser" ] || missing+=("tools/test-tools/node_modules/x12-parser")
{ [ -x /usr/bin/python3 ] && /usr/bin/python3 -c "import dbf" >/dev/null 2>&1; } || missing+=("python3-dbf")
command -v qpdf >/dev/null 2>&1 || missing+=("qpdf")
command -v pdftotext >/dev/null 2>&1 || missing+=("pdftotext (poppler-utils)")
[ -f /usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so ] || missing+=("the SQLite ODBC driver (libsqliteodbc)")
command -v sqlite3 >/dev/null 2>&1 || missing+=("sqlite3")
if [ ${#missing[@]} -eq 0 ]; then
  echo "check-peers: every independent peer of the tests is installed"
  exit 0
fi
echo "check-peers: missing: ${missing[*]}; the tests that need them are skipped (scripts/setup.sh installs them)"
if [ -n "${ZQ_REQUIRE_PEERS:-}" ] && [ "${ZQ_REQUIRE_PEERS}" != "0" ]; then exit 1; fi
exit 77
