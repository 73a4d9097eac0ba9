#!/usr/bin/env bash
# Builds the benchmark programs (optimised, into build-bench/) and runs
# them one after another, each with its own default sizes; every program
# prints a "verdict:" line a figure (the target, the peer or limit measured
# in the same run, the ratio, met or NOT met). The outputs are kept in
# build-bench/results/; the script ends with every figure not met and every
# program that did not run to its end. Names as arguments run only those:
#
#     scripts/bench.sh                     all of them (hours at full size)
#     scripts/bench.sh dbf_bench pdf_bench
#
# The figures want a quiet machine: other work only ever adds time.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
"$top/scripts/setup.sh" >/dev/null
out=build-bench
if [ ! -f "$out/build.ninja" ]; then
  cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZQ_BENCH=ON >/dev/null || exit 1
fi
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
  mapfile -t programs < <(sed -n 's/^add_executable(\([a-z0-9_]*\).*/\1/p' bench/*.cmake | sort)
fi
cmake --build "$out" -j "${ZQ_JOBS:-$(nproc)}" --target "${programs[@]}" || exit 1
results="$out/results"
mkdir -p "$results"
failed=()
for p in "${programs[@]}"; do
  echo "== $p"
  # each program finds its peers and the transfer libraries from the build
  if ! (cd "$out/bench" && "./$p") 2>&1 | tee "$results/$p.txt"; then
    failed+=("$p")
  fi
done
echo
echo "== figures not met"
grep -h '^verdict:.*| NOT met' "$results"/*.txt 2>/dev/null | sed 's/^verdict: /  /' || true
for p in "${programs[@]}"; do
  grep -q '^verdict:' "$results/$p.txt" 2>/dev/null || failed+=("$p (printed no verdict)")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "== programs that did not run to their end"
  printf '  %s\n' "${failed[@]}"
fi
met=$(grep -h '^verdict:.*| met$' "$results"/*.txt 2>/dev/null | wc -l)
missed=$(grep -h '^verdict:.*| NOT met' "$results"/*.txt 2>/dev/null | wc -l)
echo "bench: $met figures met, $missed not met"
[ "$missed" -eq 0 ] && [ ${#failed[@]} -eq 0 ]
