#!/usr/bin/env bash
# Builds every benchmark in the optimised configuration and runs them all,
# headless, one after another; VELKOR_BENCH_ROUNDS=5 runs the whole list five
# times over, so the rounds of every program are interleaved with the
# others'. Extra arguments go to every benchmark. The ratios to read are
# listed in bench/README.md.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD="${VELKOR_BENCH_BUILD:-$ROOT/build-bench}"
export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKOR_BENCH=ON -DVELKOR_TESTS=OFF -DVELKOR_OPTIMISE_BENCH_CODE=ON
cmake --build "$BUILD" -j "${VELKOR_JOBS:-4}" --target benchmarks

mapfile -t benches < <(find "$BUILD/bench" -type f -executable -name 'bench_*' | sort)
[ "${#benches[@]}" -gt 0 ] || { echo "no benchmark was built" >&2; exit 1; }
# A benchmark whose check fails exits with a failure: the others still run,
# and the script fails at the end, naming every failed run.
failed=()
for round in $(seq 1 "${VELKOR_BENCH_ROUNDS:-1}"); do
  for bench in "${benches[@]}"; do
    echo "=== round $round: ${bench#"$BUILD"/bench/}"
    "$bench" "$@" || failed+=("round $round: ${bench#"$BUILD"/bench/}")
  done
done
if [ "${#failed[@]}" -gt 0 ]; then
  printf 'benchmark failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
