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
exec "$top/scripts/run-example.sh" "$top/build/bin"
