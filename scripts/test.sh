#!/usr/bin/env bash
# Sets up, builds and runs every test; then builds the Qt backend's tests
# with AddressSanitizer (build-asan/) and runs them. Ends with CTest's
# summary of each.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
ZQ_BUILD=${ZQ_BUILD:-ci} "$top/scripts/build.sh"
cd "$top/build"
# The setup has just installed every independent peer: a test whose peer is
# missing fails here instead of being skipped.
export ZQ_REQUIRE_PEERS=1
# Many tests mostly wait (timeouts of serial and network peers, locks held by
# other processes): twice as many at a time as there are processors.
ctest --output-on-failure -j "${ZQ_TEST_JOBS:-$(( $(nproc) * 2 ))}" --timeout 600 "$@"
# The programs whose tests wait on sockets, serial lines, peers, locks and
# other processes, once more whole (every test of a program in one
# process) while a load generator keeps every core busy: they must pass on
# a machine where other builds run.
python3 "$top/scripts/whole-programs.py" "$top/build" --load --jobs "$(nproc)" --log "$top/build/whole-programs" \
  --only '^zq_(web|web_face|netxfer|dialnet|pktxfer|serlink|lrzsz|comms_serial|comms_script|comms|platform|database)_tests$'

cd "$top"
if [ ! -f build-asan/build.ninja ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DZQ_SANITIZE=address \
    -DCMAKE_CXX_FLAGS_RELEASE="-O0 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O0 -DNDEBUG" -DZQ_LIB_PCH=ON >/dev/null
fi
cmake --build build-asan -j "${ZQ_JOBS:-$(nproc)}" --target zq_qt_tests
cd build-asan
# Qt's font and platform caches live as long as the process; only memory
# errors fail the run.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
  ctest --output-on-failure -j "${ZQ_JOBS:-$(nproc)}" --timeout 600 -L qt
# A short run of the fuzzing harnesses (where clang is present) but the two
# that need most of the system's libraries; longer runs, and those two, are
# made by hand (see the README).
if [ -z "${ZQ_NO_FUZZ:-}" ]; then
  ZQ_FUZZ_SET=ci ZQ_FUZZ_SECONDS=${ZQ_FUZZ_SECONDS:-20} "$top/scripts/fuzz.sh"
fi
