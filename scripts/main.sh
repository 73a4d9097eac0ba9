#!/usr/bin/env bash
# Sets up, builds and runs the main job: the translator on a fresh copy of
# the bundled example data directory, running the typical unattended
# request (basic conversion, carrier batch, X12 837 compile). Prints the
# run's status.log and the files it wrote, and ends with the translator's
# exit code.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
bin="$top/build/bin/zqk4m520"
run=$(mktemp -d /tmp/zq-example.XXXXXX)
cp -r "$top/examples/." "$run/"
echo "main: data directory $run"
"$bin" --create-data-directory "$run"
# The rows the request needs beforehand (provider, contracts, transmission
# script template), then the indexes brought up to date over them.
/usr/bin/python3 "$run/seed.py" "$run"
"$bin" --create-data-directory "$run" >/dev/null
cd "$run"
rc=0
"$bin" example.cmd 1 || rc=$?
echo "main: status.log"
if [ -f status.log ]; then cat status.log; fi
echo "main: X12 837 files, compile log and transmission scripts"
ls -l ./*.tcf x12837.log ./I*.txt 2>/dev/null || true
echo "main: zqk4m520 exit code $rc"
exit $rc
