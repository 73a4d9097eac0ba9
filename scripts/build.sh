#!/usr/bin/env bash
# Configures and builds everything into build/ (Release with debug info).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=${ZQ_JOBS:-$(nproc)}
# ZQ_BUILD=ci (set by scripts/test.sh) builds with -O1 and no debug
# information, the test programs' own sources with -O0 and one shared
# precompiled header, and the libraries with one of their own: the tests run
# about as fast, and the build takes well under half the time. The benchmark
# programs are left out of it (they are never run by CTest).
# It is chosen when build/ is first configured.
if [ ! -f build/build.ninja ]; then
  if [ "${ZQ_BUILD:-}" = ci ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" \
      -DZQ_TESTS_UNOPTIMISED=ON -DZQ_LIB_PCH=ON -DZQ_BENCH=OFF >/dev/null
  else
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
fi
cmake --build build -j "$jobs"
