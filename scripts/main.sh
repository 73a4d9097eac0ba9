#!/usr/bin/env bash
# Sets up, builds and runs the main job: the translator on a fresh copy of
# the bundled example data directory. Prints the run's status.log and ends
# with the translator's exit code.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
bin="$top/build/bin/zqk4m520"
run=$(mktemp -d /tmp/zq-example.XXXXXX)
cp -r "$top/examples/." "$run/"
echo "main: data directory $run"
"$bin" --create-data-directory "$run"
cd "$run"
rc=0
"$bin" example.cmd 1 || rc=$?
echo "main: status.log"
if [ -f status.log ]; then cat status.log; fi
echo "main: zqk4m520 exit code $rc"
exit $rc
