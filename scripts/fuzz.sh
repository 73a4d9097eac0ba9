#!/usr/bin/env bash
# Builds the libFuzzer harnesses under fuzz/ with clang and the address and
# undefined-behaviour sanitizers into build-fuzz/, seeds their corpora from
# the tests' fixtures, and runs each for ZQ_FUZZ_SECONDS (30) seconds.
# Without clang it says so and succeeds. Names of harnesses as arguments
# build and run only those; ZQ_FUZZ_SET=ci leaves out the two that need
# most of the system's libraries (see below). A crash leaves its input in build-fuzz/crashes/ and makes
# the script fail.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found; the harnesses are not run"
  exit 0
fi
secs=${ZQ_FUZZ_SECONDS:-30}
jobs=${ZQ_JOBS:-$(nproc)}
out=build-fuzz
if [ ! -f "$out/build.ninja" ]; then
  cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZQ_FUZZ=ON -DZQ_WITH_QT=OFF >/dev/null
fi
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  harnesses=(x12_loader_fuzz x12_readers_fuzz dbf_fuzz ntx_fuzz keyfile_fuzz definition_fuzz sources_fuzz expr_fuzz memvars_fuzz kermit_fuzz)
  # The X12 posting and the web server need most of the system's libraries
  # built again with the sanitizers: CI (ZQ_FUZZ_SET=ci) leaves those two
  # out to keep its time; every fault they found has its own unit test.
  [ "${ZQ_FUZZ_SET:-}" = ci ] || harnesses+=(web_fuzz x12_post_fuzz)
fi
# only what the harnesses asked for is built
cmake --build "$out" -j "$jobs" --target zq_fuzz_seeds "${harnesses[@]}"

corpus="$out/corpus"
mkdir -p "$corpus"/{x12_loader_fuzz,x12_readers_fuzz,dbf_fuzz,ntx_fuzz,keyfile_fuzz,definition_fuzz,sources_fuzz,expr_fuzz,memvars_fuzz,web_fuzz,kermit_fuzz,x12_post_fuzz} "$out/crashes"
"$out/fuzz/zq_fuzz_seeds" "$corpus/dbf_fuzz" "$corpus/ntx_fuzz"
seed() {  # seed HARNESS FILES...
  local h=$1; shift
  for f in "$@"; do [ -f "$f" ] && cp -f "$f" "$corpus/$h/seed_$(echo "$f" | tr '/' '_')"; done
  return 0
}
seed x12_loader_fuzz conversion/examples/*.837
# The readers: every X12 sample the repository keeps.
mapfile -t x12samples < <(git ls-files '*.835' '*.837' '*.997' '*.999' '*.277' '*.271' '*.270' '*.864' '*.x12' 2>/dev/null || true)
seed x12_readers_fuzz "${x12samples[@]}"
# The posting: the 835 and 837 samples (and, from fuzz/seeds, files that
# pay the lines of the harness's own fixture).
mapfile -t postsamples < <(git ls-files '*.835' '*.837' 2>/dev/null || true)
seed x12_post_fuzz "${postsamples[@]}"
for d in fuzz/seeds/*/; do  # inputs that once found a fault, and samples of sets with no file here
  h=$(basename "$d"); [ -d "$corpus/$h" ] && seed "$h" "$d"*
done
seed keyfile_fuzz examples/*.cmd examples/*.cfg examples/*.bcu conversion/examples/*.bcu conversion/examples/*.acu
seed definition_fuzz examples/*.bcu conversion/examples/*.bcu conversion/examples/*.acu
seed sources_fuzz examples/*.txt conversion/examples/*.txt

# First every input that once found a fault (fuzz/seeds/HARNESS/), each
# run once: the fixed corpus that must never fail again, however short the
# timed runs below are.
for h in "${harnesses[@]}"; do
  [ -d "fuzz/seeds/$h" ] || continue
  mapfile -t found < <(find "fuzz/seeds/$h" -type f | sort)
  [ ${#found[@]} -gt 0 ] || continue
  if ! "$out/fuzz/$h" -rss_limit_mb=2048 -timeout=60 "${found[@]}" >"$out/$h.seeds.log" 2>&1; then
    echo "fuzz: $h FAILS ON AN INPUT OF fuzz/seeds/$h (log in $out/$h.seeds.log)"
    tail -40 "$out/$h.seeds.log"
    exit 1
  fi
  echo "fuzz: $h passes its ${#found[@]} inputs of fuzz/seeds/$h"
done

# The harnesses run side by side, as many at a time as there are jobs.
run() {  # run HARNESS: 0 when it found nothing
  "$out/fuzz/$1" -max_total_time="$secs" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$out/crashes/$1-" -print_final_stats=0 "$corpus/$1" >"$out/$1.log" 2>&1
}
failed=0
declare -A pids=()
report() {  # report HARNESS PID
  if ! wait "$2"; then
    echo "fuzz: $1 FOUND A FAULT (input in $out/crashes/, log in $out/$1.log)"
    tail -40 "$out/$1.log"
    failed=1
  fi
}
for h in "${harnesses[@]}"; do
  while [ ${#pids[@]} -ge "$jobs" ]; do
    for k in "${!pids[@]}"; do
      if ! kill -0 "${pids[$k]}" 2>/dev/null; then report "$k" "${pids[$k]}"; unset "pids[$k]"; fi
    done
    [ ${#pids[@]} -ge "$jobs" ] && sleep 1
  done
  echo "fuzz: $h for $secs s"
  run "$h" &
  pids[$h]=$!
done
for k in "${!pids[@]}"; do report "$k" "${pids[$k]}"; done
exit $failed
