#!/usr/bin/env bash
# Sets up, builds and runs the main job: the translator on a fresh copy of the
# bundled example data directory. Prints the run's status.log at the end.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
run=$(mktemp -d /tmp/zq-example.XXXXXX)
if [ ! -f "$top/examples/example.cmd" ]; then
  # until the translator and its example data exist: the table engine demo
  echo "main: translator not built yet; running the table engine demo in $run"
  "$top/build/platform/zqdbfdemo" "$run"
  exit $?
fi
cp -r "$top/examples/." "$run/"
echo "main: data directory $run"
"$top/build/apps/zqk4m520/zqk4m520" "$run/example.cmd" 1
rc=$?
echo "main: zqk4m520 exit code $rc"
exit $rc
