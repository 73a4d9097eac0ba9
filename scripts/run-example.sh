#!/usr/bin/env bash
# Runs the main job on a fresh copy of examples/ with an existing build:
# creates the data directory, seeds the rows the request needs, runs the
# translator on example.cmd, prints status.log and the files the compile
# wrote, and ends with the translator's exit code. Further command files
# run after the first in the same data directory (remit.cmd posts the
# remittance of the example's claims), each followed by its status.log and
# conv.log; the exit code is the first that is not 0.
#   scripts/run-example.sh [program directory] [run folder] [command file ...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin="${1:-$top/build/bin}/zqk4m520"
run="${2:-$(mktemp -d /tmp/zq-example.XXXXXX)}"
cmd="${3:-example.cmd}"
more=("${@:4}")
# The program directory as an absolute path: the runs start in the run folder.
bin="$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")"
mkdir -p "$run"
cp -r "$top/examples/." "$run/"
echo "main: data directory $run"
"$bin" --create-data-directory "$run"
# The rows the request needs beforehand (provider, contract, transmission
# script template), then the indexes brought up to date over them.
/usr/bin/python3 "$run/seed.py" "$run"
"$bin" --create-data-directory "$run" >/dev/null
cd "$run"
rc=0
"$bin" "$cmd" 1 || rc=$?
echo "main: status.log"
if [ -f status.log ]; then cat status.log; fi
echo "main: X12 837 files, compile log and transmission scripts"
ls -l ./*.tcf x12837.log ./I*.txt 2>/dev/null || true
echo "main: zqk4m520 exit code $rc"
for next in "${more[@]}"; do
  r=0
  "$bin" "$next" 1 || r=$?
  echo "main: $next status.log"
  if [ -f status.log ]; then cat status.log; fi
  if [ -f conv.log ]; then echo "main: $next conv.log"; cat conv.log; fi
  echo "main: $next zqk4m520 exit code $r"
  if [ $rc -eq 0 ]; then rc=$r; fi
done
exit $rc
